// How the converter reads real feeds: runs every feed of the given folders
// (public feed parsers' test suites: gofeed's testdata with its expected
// .json files, feedparser's tests with their "Expect:" lines, feed-rs's
// fixtures with their .serde.json) through ConvertFeed and compares entry
// counts, titles, links and the feed's title with what those suites expect.
// Feeds no suite states anything about (feedjira's sample feeds, say) are
// checked against their own text: as many entries as item and entry tags.
// Prints the pass rates per folder and overall, and how many feeds convert.
// Then, over the entries of feeds whose suite gives a whole reading (feed-rs's
// .serde.json, gofeed's .json where they name the field), how many keep what
// that reading found: the fuller of content and summary as the first text,
// the enclosures, the picture, the authors and the categories.
//
// Usage: bench_feeds_corpus [--verbose] DIR...
//   e.g. a checkout of github.com/mmcdole/gofeed (testdata/), of
//   github.com/kurtmckee/feedparser (tests/), of github.com/feed-rs/feed-rs
//   (feed-rs/fixture/) and the sample feeds of github.com/feedjira/feedjira.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "feeds/FeedCorpusCheck.h"
#include "feeds/FeedValues.h"
#include "treedoc/Dom.h"

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::json;

// What one entry holds, in a suite's reading or in our copy.
struct EntryFields {
    std::vector<std::string> texts;  // the suite: content and summary; ours: the Desc elements
    std::vector<std::string> enclosures;
    std::vector<std::string> images;  // the suite: any it found; ours: Image
    std::vector<std::string> authors;
    std::vector<std::string> categories;
};

std::string StringAt(const Json& j, const char* key) {
    return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>()
                                                                  : std::string();
}

std::string PlainText(const std::string& html) {
    return corpuscheck::Collapse(feeds::HtmlAsText(html));
}

std::vector<EntryFields> FeedRsReading(const Json& feed) {
    std::vector<EntryFields> out;
    for (const Json& e : feed.value("entries", Json::array())) {
        EntryFields f;
        if (const Json c = e.value("content", Json()); c.is_object())
            f.texts.push_back(StringAt(c, "body"));
        f.texts.push_back(StringAt(e.value("summary", Json()), "content"));
        for (const Json& a : e.value("authors", Json::array()))
            f.authors.push_back(StringAt(a, "name"));
        for (const Json& c : e.value("categories", Json::array())) {
            const std::string label = StringAt(c, "label");
            f.categories.push_back(label.empty() ? StringAt(c, "term") : label);
        }
        for (const Json& m : e.value("media", Json::array())) {
            for (const Json& c : m.value("content", Json::array())) {
                const std::string url = StringAt(c, "url");
                if (url.empty()) continue;
                const bool image = StringAt(c, "content_type").starts_with("image/");
                (image ? f.images : f.enclosures).push_back(url);
            }
            for (const Json& t : m.value("thumbnails", Json::array()))
                f.images.push_back(StringAt(t.value("image", Json()), "uri"));
        }
        out.push_back(std::move(f));
    }
    return out;
}

// gofeed's expectations name only the fields each test is about.
std::vector<EntryFields> GofeedReading(const Json& feed) {
    std::vector<EntryFields> out;
    for (const Json& e : feed.value("items", Json::array())) {
        EntryFields f;
        if (e.contains("content") && e["content"].is_string())
            f.texts.push_back(StringAt(e, "content"));
        if (e.contains("description") && e["description"].is_string())
            f.texts.push_back(StringAt(e, "description"));
        for (const Json& a : e.value("authors", Json::array()))
            f.authors.push_back(StringAt(a, "name"));
        if (f.authors.empty() && e.contains("author")) {
            const Json& a = e["author"];
            f.authors.push_back(a.is_string() ? a.get<std::string>() : StringAt(a, "name"));
        }
        for (const Json& c : e.value("categories", Json::array()))
            f.categories.push_back(c.is_string() ? c.get<std::string>() : StringAt(c, "value"));
        for (const Json& c : e.value("enclosures", Json::array()))
            f.enclosures.push_back(StringAt(c, "url"));
        if (const std::string image = StringAt(e.value("image", Json()), "url"); !image.empty())
            f.images.push_back(image);
        out.push_back(std::move(f));
    }
    return out;
}

std::vector<EntryFields> OurReading(const std::string& document) {
    std::vector<EntryFields> out;
    dom::Document doc = dom::Document::Create();
    if (!doc.LoadXml(document)) return out;
    for (dom::Node n = doc.DocumentElement().FirstChild(); n; n = n.NextSibling()) {
        if (n.Name() != "TreeNode") continue;
        EntryFields f;
        if (const std::string image = n.GetAttribute("Image"); !image.empty())
            f.images.push_back(image);
        if (const std::string authors = n.GetAttribute("Author"); !authors.empty())
            f.authors.push_back(authors);
        for (dom::Node c = n.FirstChild(); c; c = c.NextSibling()) {
            if (c.Name() == "Desc") f.texts.push_back(c.Text());
            if (c.Name() == "Enclosure") f.enclosures.push_back(c.GetAttribute("Href"));
            if (c.Name() == "Category") f.categories.push_back(c.GetAttribute("Term"));
        }
        out.push_back(std::move(f));
    }
    return out;
}

void DropEmpty(std::vector<std::string>& values) {
    std::erase_if(values, [](const std::string& v) { return corpuscheck::Collapse(v).empty(); });
}

// One address matches another when one ends with the other: suites keep
// relative addresses as written, the copy resolves them.
bool SameAddress(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    return a.ends_with(b) || b.ends_with(a);
}

struct FieldTally {
    size_t withField = 0;  // entries the suite found the field in
    size_t kept = 0;       // of those, entries whose copy keeps all of it
    size_t keptAny = 0;    // of those, entries whose copy keeps some of it
};

struct FieldTallies {
    FieldTally fuller, both, enclosures, images, authors, categories;
};

// Names what the copy of one entry misses (for --verbose).
using MissReport = std::function<void(const char* field, const std::string& wanted)>;

void CompareEntry(EntryFields expected, const EntryFields& ours, FieldTallies& t,
                  const MissReport& miss) {
    DropEmpty(expected.texts);
    DropEmpty(expected.enclosures);
    DropEmpty(expected.images);
    DropEmpty(expected.authors);
    DropEmpty(expected.categories);
    if (!expected.texts.empty()) {
        size_t longest = 0;
        for (const std::string& text : expected.texts)
            longest = std::max(longest, PlainText(text).size());
        const size_t first = ours.texts.empty() ? 0 : PlainText(ours.texts.front()).size();
        // The copy resolves addresses and trims teasers' marks: near enough is the same text.
        const bool fuller = first * 100 >= longest * 95;
        if (!fuller) miss("fuller text", std::to_string(longest) + " > " + std::to_string(first));
        ++t.fuller.withField;
        t.fuller.kept += fuller;
        t.fuller.keptAny += !ours.texts.empty();
        const bool different = expected.texts.size() == 2 &&
                               PlainText(expected.texts[0]) != PlainText(expected.texts[1]);
        if (different) {
            ++t.both.withField;
            t.both.kept += fuller;
            t.both.keptAny += !ours.texts.empty();
        }
    }
    auto compare = [&miss](const char* field, const std::vector<std::string>& want,
                           const std::vector<std::string>& got, FieldTally& tally, auto same) {
        if (want.empty()) return;
        ++tally.withField;
        size_t found = 0;
        for (const std::string& w : want) {
            const bool kept = std::any_of(got.begin(), got.end(),
                                          [&](const std::string& g) { return same(w, g); });
            if (!kept) miss(field, w);
            found += kept;
        }
        tally.kept += found == want.size();
        tally.keptAny += found > 0;
    };
    compare("enclosure", expected.enclosures, ours.enclosures, t.enclosures, SameAddress);
    if (!expected.images.empty()) {
        // Any one of the pictures the suite found is the entry's picture.
        ++t.images.withField;
        const bool found =
            !ours.images.empty() &&
            std::any_of(expected.images.begin(), expected.images.end(),
                        [&](const std::string& w) { return SameAddress(w, ours.images.front()); });
        if (!found) miss("image", expected.images.front());
        t.images.kept += found;
        t.images.keptAny += !ours.images.empty();
    }
    // A name is kept when the copy's Author holds it.
    compare("author", expected.authors, ours.authors, t.authors,
            [](const std::string& w, const std::string& g) {
                return g.find(corpuscheck::Collapse(w)) != std::string::npos;
            });
    compare(
        "category", expected.categories, ours.categories, t.categories,
        [](const std::string& w, const std::string& g) { return corpuscheck::Collapse(w) == g; });
}

// Compares the copy of `file` with its suite's whole reading, where there is one.
void CompareFields(const fs::path& file, const std::string& document, FieldTallies& tallies,
                   size_t& feeds, bool verbose) {
    fs::path feedRs = file;
    feedRs.replace_extension(".serde.json");
    fs::path gofeed = file;
    gofeed.replace_extension(".json");
    std::vector<EntryFields> expected;
    if (fs::exists(feedRs)) {
        const Json j = Json::parse(corpuscheck::ReadAll(feedRs), nullptr, false);
        if (!j.is_discarded()) expected = FeedRsReading(j);
    } else if (fs::exists(gofeed)) {
        const Json j = Json::parse(corpuscheck::ReadAll(gofeed), nullptr, false);
        if (!j.is_discarded()) expected = GofeedReading(j);
    }
    if (expected.empty()) return;
    const std::vector<EntryFields> ours = OurReading(document);
    if (ours.size() != expected.size()) return;
    ++feeds;
    for (size_t i = 0; i < ours.size(); ++i) {
        CompareEntry(
            expected[i], ours[i], tallies, [&](const char* field, const std::string& wanted) {
                if (verbose)
                    std::printf("FIELD %s: entry %zu misses %s \"%s\"\n", file.string().c_str(), i,
                                field, wanted.substr(0, 120).c_str());
            });
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool verbose = false;
    std::vector<fs::path> dirs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--verbose") {
            verbose = true;
        } else {
            dirs.emplace_back(a);
        }
    }
    if (dirs.empty()) {
        std::fprintf(stderr, "usage: bench_feeds_corpus [--verbose] DIR...\n");
        return 2;
    }
    dom::InitializeDomService();
    struct Tally {
        size_t files = 0, converted = 0, checked = 0, passed = 0, selfChecked = 0, selfPassed = 0;
    };
    std::map<std::string, Tally> byFolder;
    Tally total;
    FieldTallies fields;
    size_t fieldFeeds = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const fs::path& dir : dirs) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".xml" || ext == ".rss" || ext == ".atom"))
                files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            const std::string folder = fs::relative(file.parent_path(), dir.parent_path()).string();
            Tally& tally = byFolder[folder];
            const std::string text = corpuscheck::ReadAll(file);
            const corpuscheck::Converted converted = corpuscheck::ConvertFile(text, "");
            ++tally.files;
            if (converted.feed.ok) ++tally.converted;
            if (converted.feed.ok)
                CompareFields(file, converted.feed.document, fields, fieldFeeds, verbose);
            const corpuscheck::Outcome outcome = corpuscheck::CheckFile(file);
            if (outcome.checked) ++tally.checked;
            if (outcome.passed) ++tally.passed;
            if (verbose && outcome.checked && !outcome.passed) {
                std::printf("FAIL %s: %s\n", file.string().c_str(), outcome.why.c_str());
            }
            if (verbose) {
                // An entry with neither title nor link shows as a blank row:
                // usually a field the reader missed.
                size_t blank = 0;
                for (size_t i = 0; i < converted.titles.size(); ++i)
                    blank += converted.titles[i].empty() && converted.links[i].empty();
                if (blank)
                    std::printf("BLANK %s: %zu of %zu entries\n", file.string().c_str(), blank,
                                converted.titles.size());
            }
            const size_t tags = corpuscheck::EntryTagsInText(text);
            if (!outcome.checked && converted.feed.ok && tags > 0) {
                ++tally.selfChecked;
                if (converted.titles.size() == tags) {
                    ++tally.selfPassed;
                } else if (verbose) {
                    std::printf("SELF %s: %zu entries, %zu entry tags\n", file.string().c_str(),
                                converted.titles.size(), tags);
                }
            }
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-44s %6s %9s %8s %7s %6s %6s %6s\n", "folder", "files", "converted", "checked",
                "passed", "rate", "self", "same");
    auto row = [](const char* name, const Tally& t) {
        std::printf("%-44s %6zu %9zu %8zu %7zu %5.1f%% %6zu %6zu", name, t.files, t.converted,
                    t.checked, t.passed, t.checked ? 100.0 * t.passed / t.checked : 0.0,
                    t.selfChecked, t.selfPassed);
    };
    for (const auto& [folder, t] : byFolder) {
        row(folder.c_str(), t);
        std::printf("\n");
        total.files += t.files;
        total.converted += t.converted;
        total.checked += t.checked;
        total.passed += t.passed;
        total.selfChecked += t.selfChecked;
        total.selfPassed += t.selfPassed;
    }
    row("all", total);
    std::printf("   (%.2f s)\n", seconds);

    std::printf("\nentry fields against the suites' whole readings (%zu feeds, same entry count)\n",
                fieldFeeds);
    std::printf("%-44s %8s %8s %8s\n", "field", "entries", "all kept", "some");
    auto fieldRow = [](const char* name, const FieldTally& t) {
        std::printf("%-44s %8zu %8zu %8zu  %5.1f%%\n", name, t.withField, t.kept, t.keptAny,
                    t.withField ? 100.0 * t.kept / t.withField : 0.0);
    };
    fieldRow("fuller text first (any text)", fields.fuller);
    fieldRow("fuller text first (two different texts)", fields.both);
    fieldRow("enclosures", fields.enclosures);
    fieldRow("image", fields.images);
    fieldRow("authors", fields.authors);
    fieldRow("categories", fields.categories);
    return 0;
}
