// How the converter reads real feeds: runs every feed of the given folders
// (public feed parsers' test suites: gofeed's testdata with its expected
// .json files, feedparser's tests with their "Expect:" lines, feed-rs's
// fixtures with their .serde.json) through ConvertFeed and compares entry
// counts, titles, links and the feed's title with what those suites expect.
// Feeds no suite states anything about (feedjira's sample feeds, say) are
// checked against their own text: as many entries as item and entry tags.
// Prints the pass rates per folder and overall, and how many feeds convert.
//
// Usage: bench_feeds_corpus [--verbose] DIR...
//   e.g. a checkout of github.com/mmcdole/gofeed (testdata/), of
//   github.com/kurtmckee/feedparser (tests/), of github.com/feed-rs/feed-rs
//   (feed-rs/fixture/) and the sample feeds of github.com/feedjira/feedjira.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "feeds/FeedCorpusCheck.h"
#include "treedoc/Dom.h"

namespace fs = std::filesystem;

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
    return 0;
}
