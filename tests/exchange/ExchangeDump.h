#pragma once
// Shared by the exchange tests: a one-line-per-entry text of what a reader
// made of a file, so a whole tree of entries is compared at once.

#include <string>
#include <vector>

#include "exchange/ExchangeItem.h"

namespace exchangetest {

// "folder 科技" (" <address>" after it for one that opens a page) /
// "feed 少数派 <https://sspai.com/feed> site <https://sspai.com/>" /
// "link 百度 <https://www.baidu.com/>", indented two spaces per level, with
// " | description" when there is one.
inline void Dump(const std::vector<exchange::ExchangeItem>& items, int depth, std::string& out) {
    for (const exchange::ExchangeItem& item : items) {
        out += std::string(static_cast<size_t>(depth) * 2, ' ');
        if (item.folder) {
            out += "folder " + item.title;
            if (!item.href.empty()) out += " <" + item.href + ">";
        } else if (!item.feedUrl.empty()) {
            out += "feed " + item.title + " <" + item.feedUrl + ">";
            if (!item.href.empty()) out += " site <" + item.href + ">";
        } else {
            out += "link " + item.title + " <" + item.href + ">";
        }
        if (!item.description.empty()) out += " | " + item.description;
        out += "\n";
        Dump(item.children, depth + 1, out);
    }
}

inline std::string Dump(const std::vector<exchange::ExchangeItem>& items) {
    std::string out;
    Dump(items, 0, out);
    return out;
}

inline std::string Fixture(const std::string& name) {
    return std::string(VANTIRO_TEST_FIXTURES) + "/exchange/" + name;
}

}  // namespace exchangetest
