#pragma once
// Checks one converted feed against what a public feed parser's test suite
// expects of it: gofeed's testdata keeps an expected .json beside each feed
// (its items with their titles and links, the feed's title); feedparser's
// tests carry an "Expect:" line in a comment (a Python expression, of which
// the comparisons of entry titles and links, the feed's title and the entry
// count are checked here); feed-rs keeps its whole reading as a .serde.json
// beside each fixture (entries with titles, links and dates). Used by the
// corpus test and the corpus bench.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "feeds/FeedConverter.h"
#include "feeds/FeedValues.h"
#include "treedoc/Dom.h"
#include "treedoc/Locations.h"

namespace corpuscheck {

struct Outcome {
    bool checked = false;  // the suite expects something we can compare
    bool passed = false;
    std::string why;  // the first difference
};

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Converted {
    feeds::ConvertedFeed feed;
    std::vector<std::string> titles;
    std::vector<std::string> links;
    std::vector<std::string> dates;
    std::string feedTitle;
};

// feedparser's suite serves its files from this address.
inline constexpr const char* kCorpusUrl = "http://127.0.0.1:8097/tests/feed.xml";

inline Converted ConvertFile(const std::string& bytes, const std::string& contentType,
                             const std::string& contentLocation = {}) {
    Converted out;
    feeds::FeedSource source;
    source.bytes = bytes;
    source.url = kCorpusUrl;
    source.httpContentType = contentType;
    source.contentLocation = contentLocation;
    out.feed = feeds::ConvertFeed(source);
    if (!out.feed.ok) return out;
    dom::Document doc = dom::Document::Create();
    if (!doc.LoadXml(out.feed.document)) {
        out.feed.ok = false;
        out.feed.error = "the copy does not load: " + doc.GetParseError().reason;
        return out;
    }
    const dom::Node root = doc.DocumentElement();
    out.feedTitle = root.GetAttribute("Title");
    for (dom::Node n = root.FirstChild(); n; n = n.NextSibling()) {
        out.titles.push_back(n.GetAttribute("Title"));
        out.links.push_back(n.GetAttribute("Href"));
        out.dates.push_back(n.GetAttribute("Date"));
    }
    return out;
}

inline std::string Collapse(const std::string& s) {
    std::string out;
    bool space = false;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// Titles are compared as the text a user sees: our titles are text, the
// suites keep a title's HTML markup.
inline std::string TitleText(const std::string& title) {
    return Collapse(feeds::HtmlAsText(title));
}

// Whether our title shows what the suite's does. An Atom or JSON title of
// ours is text already (its "<p>" is what the user reads); an RSS one is the
// feed's own and may hold markup as the suite's does.
inline bool SameTitle(const std::string& ours, const std::string& expected) {
    const std::string shown = TitleText(expected);
    return TitleText(ours) == shown || Collapse(ours) == shown;
}

// gofeed: the expected JSON beside the feed.
inline Outcome CheckGofeed(const Converted& got, const std::string& expectedJson) {
    Outcome outcome;
    const nlohmann::json expected = nlohmann::json::parse(expectedJson, nullptr, false);
    if (expected.is_discarded() || !expected.is_object()) return outcome;
    outcome.checked = true;
    if (!got.feed.ok) {
        outcome.why = "refused: " + got.feed.error;
        return outcome;
    }
    if (expected.contains("title") && expected["title"].is_string() &&
        !SameTitle(got.feedTitle, expected["title"].get<std::string>())) {
        outcome.why = "feed title \"" + got.feedTitle + "\", expected \"" +
                      expected["title"].get<std::string>() + "\"";
        return outcome;
    }
    // The translator's output names them items, the parsers' output entries.
    const nlohmann::json items = expected.contains("entries")
                                     ? expected["entries"]
                                     : expected.value("items", nlohmann::json::array());
    if (items.size() != got.titles.size()) {
        outcome.why = std::to_string(got.titles.size()) + " entries, expected " +
                      std::to_string(items.size());
        return outcome;
    }
    for (size_t i = 0; i < items.size(); ++i) {
        const nlohmann::json& item = items[i];
        if (item.contains("title") && item["title"].is_string() &&
            !SameTitle(got.titles[i], item["title"].get<std::string>())) {
            outcome.why = "title \"" + got.titles[i] + "\", expected \"" +
                          item["title"].get<std::string>() + "\"";
            return outcome;
        }
        if (item.contains("link") && item["link"].is_string()) {
            const std::string link = item["link"].get<std::string>();
            if (treedoc::IsWebUrl(link) && link != got.links[i]) {
                outcome.why = "link \"" + got.links[i] + "\", expected \"" + link + "\"";
                return outcome;
            }
        }
        // gofeed gives a date as the feed wrote it; ours must be there too.
        const bool dated = (item.contains("published") && item["published"].is_string()) ||
                           (item.contains("updated") && item["updated"].is_string());
        if (dated && got.dates[i].empty()) {
            outcome.why = "entry " + std::to_string(i) + ": no date, expected one";
            return outcome;
        }
    }
    outcome.passed = true;
    return outcome;
}

// A Python string literal as written in an Expect line, decoded.
inline std::string PythonString(const std::string& literal) {
    std::string out;
    for (size_t i = 0; i < literal.size(); ++i) {
        if (literal[i] != '\\' || i + 1 >= literal.size()) {
            out += literal[i];
            continue;
        }
        const char c = literal[++i];
        auto code = [&](size_t digits) {
            const unsigned long cp = std::stoul(literal.substr(i + 1, digits), nullptr, 16);
            i += digits;
            if (cp < 0x80) {
                out += static_cast<char>(cp);
            } else if (cp < 0x800) {
                out += static_cast<char>(0xC0 | (cp >> 6));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                out += static_cast<char>(0xE0 | (cp >> 12));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            }
        };
        switch (c) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'x':
                code(2);
                break;
            case 'u':
                code(4);
                break;
            default:
                out += c;
        }
    }
    return out;
}

// feedparser: the "Expect:" and "Header: Content-type:" lines of the comment.
inline std::string FeedparserHeader(const std::string& text, const std::string& name) {
    const std::regex header("Header:\\s*" + name + ":\\s*([^\\n]*)", std::regex::icase);
    // The headers are in the comment that opens the file.
    const std::string head = text.substr(0, 4096);
    std::smatch m;
    return std::regex_search(head, m, header) ? m[1].str() : std::string();
}

inline std::string FeedparserContentType(const std::string& text) {
    return FeedparserHeader(text, "Content-type");
}

inline Outcome CheckFeedparser(const Converted& got, const std::string& text) {
    Outcome outcome;
    static const std::regex expect(R"(Expect:\s*([^\n]*))");
    std::smatch line;
    if (!std::regex_search(text, line, expect)) return outcome;
    const std::string expression = line[1].str();
    static const std::regex comparison(
        R"re((entries\[(\d+)\]\['(title|link)'\]|entries\[(\d+)\]\['title_detail'\]\['value'\]|feed\['title'\]|len\(entries\))\s*==\s*(u?'((?:[^'\\]|\\.)*)'|u?"((?:[^"\\]|\\.)*)"|(\d+)))re");
    // "a == x or a == y" passes when one comparison does; otherwise all must.
    const bool anyOf = expression.find(" or ") != std::string::npos;
    bool anyPassed = false;
    for (auto it = std::sregex_iterator(expression.begin(), expression.end(), comparison);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        outcome.checked = true;
        if (!got.feed.ok) {
            outcome.why = "refused: " + got.feed.error;
            return outcome;
        }
        const std::string wanted =
            m[8].matched ? m[8].str() : PythonString(m[6].matched ? m[6].str() : m[7].str());
        std::string actual;
        const std::string what = m[1].str();
        if (what == "len(entries)") {
            actual = std::to_string(got.titles.size());
        } else if (what == "feed['title']") {
            actual = got.feedTitle;
        } else {
            const size_t index = std::stoul(m[2].matched ? m[2].str() : m[4].str());
            if (index >= got.titles.size()) {
                outcome.why = "no entry " + std::to_string(index);
                return outcome;
            }
            actual = m[3].str() == "link" ? got.links[index] : got.titles[index];
        }
        const bool isTitle = what.find("title") != std::string::npos;
        const bool same =
            isTitle ? SameTitle(actual, wanted) : Collapse(actual) == Collapse(wanted);
        if (same) {
            anyPassed = true;
        } else if (outcome.why.empty()) {
            outcome.why = what + " is \"" + actual + "\", expected \"" + wanted + "\"";
        }
    }
    outcome.passed = outcome.checked && (anyOf ? anyPassed : outcome.why.empty());
    return outcome;
}

// feed-rs: its reading as JSON. It normalises dates, so a date is checked
// for being there, not for its text; an entry's link must be one of the
// links feed-rs found, where it found a web address.
inline Outcome CheckFeedRs(const Converted& got, const std::string& expectedJson) {
    Outcome outcome;
    const nlohmann::json expected = nlohmann::json::parse(expectedJson, nullptr, false);
    if (expected.is_discarded() || !expected.is_object() || !expected.contains("entries"))
        return outcome;
    outcome.checked = true;
    if (!got.feed.ok) {
        outcome.why = "refused: " + got.feed.error;
        return outcome;
    }
    auto content = [](const nlohmann::json& text) {
        return text.is_object() && text.contains("content") && text["content"].is_string()
                   ? text["content"].get<std::string>()
                   : std::string();
    };
    const std::string feedTitle = content(expected.value("title", nlohmann::json()));
    if (!feedTitle.empty() && !SameTitle(got.feedTitle, feedTitle)) {
        outcome.why = "feed title \"" + got.feedTitle + "\", expected \"" + feedTitle + "\"";
        return outcome;
    }
    const nlohmann::json& entries = expected["entries"];
    if (entries.size() != got.titles.size()) {
        outcome.why = std::to_string(got.titles.size()) + " entries, expected " +
                      std::to_string(entries.size());
        return outcome;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const nlohmann::json& entry = entries[i];
        const std::string at = "entry " + std::to_string(i) + ": ";
        const std::string title = content(entry.value("title", nlohmann::json()));
        if (!title.empty() && !SameTitle(got.titles[i], title)) {
            outcome.why = at + "title \"" + got.titles[i] + "\", expected \"" + title + "\"";
            return outcome;
        }
        std::vector<std::string> links;
        for (const nlohmann::json& link : entry.value("links", nlohmann::json::array())) {
            if (link.contains("href") && link["href"].is_string() &&
                treedoc::IsWebUrl(link["href"].get<std::string>()))
                links.push_back(link["href"].get<std::string>());
        }
        // feed-rs writes host names in lower case; they are the same host.
        auto hostLower = [](std::string link) {
            const size_t start = link.find("://");
            const size_t end = start == std::string::npos ? 0 : link.find('/', start + 3);
            for (size_t k = 0; k < std::min(end, link.size()); ++k)
                link[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(link[k])));
            return link;
        };
        const std::string ours = hostLower(got.links[i]);
        if (!links.empty() && std::none_of(links.begin(), links.end(), [&](const std::string& l) {
                return hostLower(l) == ours;
            })) {
            outcome.why = at + "link \"" + got.links[i] + "\", expected \"" + links.front() + "\"";
            return outcome;
        }
        const bool dated = (entry.contains("published") && entry["published"].is_string()) ||
                           (entry.contains("updated") && entry["updated"].is_string());
        if (dated && got.dates[i].empty()) {
            outcome.why = at + "no date, expected one";
            return outcome;
        }
    }
    outcome.passed = true;
    return outcome;
}

// Where no suite states what a feed holds, the feed's own text does: one
// entry per item or entry start tag outside CDATA sections and comments.
inline size_t EntryTagsInText(const std::string& text) {
    auto nameChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
    };
    size_t count = 0;
    for (size_t i = text.find('<'); i != std::string::npos; i = text.find('<', i + 1)) {
        if (text.compare(i, 9, "<![CDATA[") == 0) {
            i = text.find("]]>", i);
        } else if (text.compare(i, 4, "<!--") == 0) {
            i = text.find("-->", i);
        } else {
            size_t end = i + 1;
            while (end < text.size() && (nameChar(text[end]) || text[end] == ':')) ++end;
            std::string name = text.substr(i + 1, end - i - 1);
            if (const size_t colon = name.rfind(':'); colon != std::string::npos) {
                // A prefixed one counts when its prefix is a feed format's
                // (not content:item, say).
                const std::string binding = "xmlns:" + name.substr(0, colon) + "=\"";
                const size_t at = text.find(binding);
                const std::string uri =
                    at == std::string::npos ? std::string() : text.substr(at + binding.size(), 30);
                const bool feedPrefix = uri.starts_with("http://www.w3.org/2005/Atom") ||
                                        uri.starts_with("http://purl.org/rss/1.0/\"") ||
                                        uri.starts_with("http://purl.org/atom/ns#");
                name = feedPrefix ? name.substr(colon + 1) : std::string();
            }
            const bool ends =
                end < text.size() && (std::isspace(static_cast<unsigned char>(text[end])) ||
                                      text[end] == '>' || text[end] == '/');
            if (ends && (name == "item" || name == "entry" || name == "ITEM")) ++count;
        }
        if (i == std::string::npos) break;
    }
    return count;
}

// Each suite's expectation for the feed at `path`.
inline Outcome CheckFile(const std::filesystem::path& path) {
    const std::string text = ReadAll(path);
    std::filesystem::path feedRsJson = path;
    feedRsJson.replace_extension(".serde.json");
    if (std::filesystem::exists(feedRsJson)) {
        return CheckFeedRs(ConvertFile(text, ""), ReadAll(feedRsJson));
    }
    std::filesystem::path expectedJson = path;
    expectedJson.replace_extension(".json");
    if (path.extension() == ".xml" && std::filesystem::exists(expectedJson)) {
        return CheckGofeed(ConvertFile(text, ""), ReadAll(expectedJson));
    }
    return CheckFeedparser(
        ConvertFile(text, FeedparserContentType(text), FeedparserHeader(text, "Content-Location")),
        text);
}

}  // namespace corpuscheck
