#pragma once
// Tree documents for the browser pane's tests: a feed document of `Type`
// "rss" whose entries carry a description, written beside a copy of the
// test stylesheet that copies descriptions into the page as markup.

#include <QString>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "support/ReplyGate.h"
#include "support/TempDir.h"

namespace testsupport {

struct FeedEntry {
    std::string title;
    std::string href;
    std::string desc;  // markup, escaped into the document as text
};

inline std::string EscapeXml(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Writes `name` (and rss.xsl beside it, from `stylesheet`) into `dir`;
// returns the document's path.
inline std::string WriteFeedDocument(const TempDir& dir, const std::string& name,
                                     const std::vector<FeedEntry>& entries,
                                     const std::string& stylesheet = std::string(
                                         VANTIRO_TEST_FIXTURES) + "/browser/rss.xsl") {
    dir.Write("rss.xsl", ReadFile(stylesheet));
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\" ?><?xml-stylesheet type=\"text/xsl\" "
        "href=\"rss.xsl\" ?><Tree Type=\"rss\" BaseURL=\"http://127.0.0.1/feed\">";
    for (const FeedEntry& e : entries) {
        xml += "<TreeNode Title=\"" + EscapeXml(e.title) + "\" Href=\"" + EscapeXml(e.href) +
               "\"><Desc>" + EscapeXml(e.desc) + "</Desc></TreeNode>";
    }
    xml += "</Tree>";
    return dir.Write(name, xml);
}

using Gate = testsupport::ReplyGate;

}  // namespace testsupport
