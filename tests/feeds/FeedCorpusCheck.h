#pragma once
// Checks one converted feed against what a public feed parser's test suite
// expects of it: gofeed's testdata keeps an expected .json beside each feed
// (its items with their titles and links, the feed's title); feedparser's
// tests carry an "Expect:" line in a comment (a Python expression, of which
// the comparisons of entry titles and links, the feed's title and the entry
// count are checked here). Used by the corpus test and the corpus bench.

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
    std::string feedTitle;
};

// feedparser's suite serves its files from this address.
inline constexpr const char* kCorpusUrl = "http://127.0.0.1:8097/tests/feed.xml";

inline Converted ConvertFile(const std::string& bytes, const std::string& contentType) {
    Converted out;
    feeds::FeedSource source;
    source.bytes = bytes;
    source.url = kCorpusUrl;
    source.httpContentType = contentType;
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
        TitleText(expected["title"].get<std::string>()) != TitleText(got.feedTitle)) {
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
            TitleText(item["title"].get<std::string>()) != TitleText(got.titles[i])) {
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
inline std::string FeedparserContentType(const std::string& text) {
    static const std::regex header(R"(Header:\s*Content-type:\s*([^\n]*))", std::regex::icase);
    std::smatch m;
    return std::regex_search(text, m, header) ? m[1].str() : std::string();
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
            isTitle ? TitleText(actual) == TitleText(wanted) : Collapse(actual) == Collapse(wanted);
        if (same) {
            anyPassed = true;
        } else if (outcome.why.empty()) {
            outcome.why = what + " is \"" + actual + "\", expected \"" + wanted + "\"";
        }
    }
    outcome.passed = outcome.checked && (anyOf ? anyPassed : outcome.why.empty());
    return outcome;
}

// Either suite's expectation for the feed at `path`.
inline Outcome CheckFile(const std::filesystem::path& path) {
    const std::string text = ReadAll(path);
    std::filesystem::path expectedJson = path;
    expectedJson.replace_extension(".json");
    if (path.extension() == ".xml" && std::filesystem::exists(expectedJson)) {
        return CheckGofeed(ConvertFile(text, ""), ReadAll(expectedJson));
    }
    return CheckFeedparser(ConvertFile(text, FeedparserContentType(text)), text);
}

}  // namespace corpuscheck
