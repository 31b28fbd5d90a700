/*
 * Helpers shared by the readers and writers of exchange files: loading the bytes, cleaning single
 * strings, and working over whole item trees. The string helpers return new values and keep no
 * state, while pruning changes the list it is given. Pruning adds to a count that the omission
 * summary can later report, and since it can remove folders or turn them into links, counts of the
 * final list have to be taken after it.
 */
#include "exchange/ExchangeItem.h"

#include <cstdint>
#include <utility>

#include "treedoc/Dom.h"
#include "treedoc/DomFiles.h"
#include "treedoc/Fetch.h"
#include "treedoc/Locations.h"

namespace exchange {

std::string ReadImportFile(const std::string& path) {
    const dom::LocalPath local = dom::LocalPathFromLocation(path);
    if (!local.ok) throw ExchangeError("无法读取文件：" + local.error);
    std::string bytes;
    dom::ParseError error;
    if (!dom::ReadDocumentFile(local.path, dom::DefaultFetchLimits().maxBytes, bytes, error)) {
        throw ExchangeError("无法读取文件 " + local.path + "：" + error.reason);
    }
    return bytes;
}

std::string KeptWebAddress(const std::string& address) {
    const char* const space = " \t\r\n";
    const size_t first = address.find_first_not_of(space);
    // Blank input has to leave here, as substr would throw for a start of npos.
    if (first == std::string::npos) return {};
    const size_t last = address.find_last_not_of(space);
    std::string trimmed = address.substr(first, last - first + 1);
    return treedoc::IsWebUrl(trimmed) ? trimmed : std::string();
}

std::string FileTitle(const std::string& title) {
    std::string line;
    bool space = false;
    for (char c : title) {
        if (c == '\n' || c == '\r' || c == '\t' || c == ' ') {
            // A space is only noted here and written before the next visible character, so runs
            // shrink to one and both ends are trimmed: "  a \n b " becomes "a b".
            space = !line.empty();
            continue;
        }
        if (space) line += ' ';
        space = false;
        line += c;
    }
    // Cut at a character boundary: continuation bytes are 10xxxxxx.
    size_t characters = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;
        // `i` is the first byte of character 81 here, so exactly 80 whole characters stay.
        if (++characters > kMaxFileTitle) return line.substr(0, i);
    }
    return line;
}

std::string XmlSafeText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte tells the sequence length; 0 marks a byte that cannot start one, such as a
        // stray continuation byte.
        size_t length = c < 0x80             ? 1
                        : (c & 0xE0) == 0xC0 ? 2
                        : (c & 0xF0) == 0xE0 ? 3
                        : (c & 0xF8) == 0xF0 ? 4
                                             : 0;
        uint32_t code = length == 1   ? c
                        : length == 2 ? c & 0x1F
                        : length == 3 ? c & 0x0F
                                      : c & 0x07;
        // The length is checked against the end first, so the loop below never reads past a
        // sequence cut short.
        bool valid = length > 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            // Each continuation byte adds six bits: E4 B8 AD goes from 0x4 to 0x138 to 0x4E2D.
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // The table is indexed by sequence length: C0 AF decodes to 0x2F, below the 0x80 that two
        // bytes must reach, and is refused.
        if (valid &&
            (code < kSmallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)) {
            valid = false;
        }
        if (!valid) {
            out += "\xEF\xBF\xBD";
            // Only one byte is passed over, so a valid character right after a broken lead byte
            // survives: E4 41 gives U+FFFD and "A".
            ++i;
            continue;
        }
        const bool allowed = code >= 0x20 ? code != 0xFFFE && code != 0xFFFF
                                          : code == '\t' || code == '\n' || code == '\r';
        if (allowed) out.append(text, i, length);
        i += length;
    }
    return out;
}

std::string OmittedSummary(const Omitted& omitted) {
    std::string text = std::to_string(omitted.Total()) + " 个略去";
    const std::pair<int, const char*> parts[] = {
        {omitted.links, " 个非网页地址的链接"},
        {omitted.feeds, " 个非网页地址的订阅源"},
        {omitted.emptyFolders, " 个空文件夹"},
        {omitted.notFeeds, " 个不是订阅源的链接"},
    };
    // The first part printed opens the bracket and later ones follow a comma. Total() sums the
    // same four counts, so the bracket is closed exactly when one was opened.
    const char* separator = " (";
    for (const auto& [count, what] : parts) {
        if (count == 0) continue;
        text += separator + std::to_string(count) + what;
        separator = ", ";
    }
    if (omitted.Total() > 0) text += ")";
    return text;
}

ItemCounts CountItems(const std::vector<ExchangeItem>& items) {
    ItemCounts counts;
    for (const ExchangeItem& item : items) {
        // The folder test comes first, so a folder counts as one whatever addresses it has, and an
        // entry with both a feed and a page address counts once, as a feed.
        if (item.folder) {
            ++counts.folders;
            const ItemCounts inner = CountItems(item.children);
            counts.links += inner.links;
            counts.feeds += inner.feeds;
            counts.folders += inner.folders;
        } else if (!item.feedUrl.empty()) {
            ++counts.feeds;
        } else {
            ++counts.links;
        }
    }
    return counts;
}

void PruneEmptyFolders(std::vector<ExchangeItem>& items, int& dropped) {
    std::vector<ExchangeItem> kept;
    kept.reserve(items.size());
    for (ExchangeItem& item : items) {
        if (item.folder) {
            // Children go first, so emptiness travels upwards: three nested folders with nothing
            // in them and no page are all dropped, adding 3.
            PruneEmptyFolders(item.children, dropped);
            // A folder that opens a page is still worth that page.
            if (item.children.empty() && !item.href.empty()) item.folder = false;
            // `folder` is tested again because an entry just turned into a link must be kept.
            if (item.folder && item.children.empty()) {
                ++dropped;
                continue;
            }
        }
        kept.push_back(std::move(item));
    }
    items = std::move(kept);
}

}  // namespace exchange
