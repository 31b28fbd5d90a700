// How the converter reads real feeds: runs every feed of the given folders
// (public feed parsers' test suites: gofeed's testdata with its expected
// .json files, feedparser's tests with their "Expect:" lines) through
// ConvertFeed and compares entry counts, titles, links and the feed's title
// with what those suites expect. Prints the pass rate per folder and overall,
// and how many feeds convert at all.
//
// Usage: bench_feeds_corpus [--verbose] DIR...
//   e.g. a checkout of github.com/mmcdole/gofeed (testdata/) and of
//   github.com/kurtmckee/feedparser (tests/).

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
        size_t files = 0, converted = 0, checked = 0, passed = 0;
    };
    std::map<std::string, Tally> byFolder;
    Tally total;
    const auto start = std::chrono::steady_clock::now();
    for (const fs::path& dir : dirs) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            if (entry.is_regular_file() && entry.path().extension() == ".xml")
                files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            const std::string folder = fs::relative(file.parent_path(), dir.parent_path()).string();
            Tally& tally = byFolder[folder];
            const corpuscheck::Converted converted =
                corpuscheck::ConvertFile(corpuscheck::ReadAll(file), "");
            ++tally.files;
            if (converted.feed.ok) ++tally.converted;
            const corpuscheck::Outcome outcome = corpuscheck::CheckFile(file);
            if (outcome.checked) ++tally.checked;
            if (outcome.passed) ++tally.passed;
            if (verbose && outcome.checked && !outcome.passed) {
                std::printf("FAIL %s: %s\n", file.string().c_str(), outcome.why.c_str());
            }
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-44s %6s %9s %8s %7s %6s\n", "folder", "files", "converted", "checked", "passed",
                "rate");
    for (const auto& [folder, t] : byFolder) {
        std::printf("%-44s %6zu %9zu %8zu %7zu %5.1f%%\n", folder.c_str(), t.files, t.converted,
                    t.checked, t.passed, t.checked ? 100.0 * t.passed / t.checked : 0.0);
        total.files += t.files;
        total.converted += t.converted;
        total.checked += t.checked;
        total.passed += t.passed;
    }
    std::printf("%-44s %6zu %9zu %8zu %7zu %5.1f%%   (%.2f s)\n", "all", total.files,
                total.converted, total.checked, total.passed,
                total.checked ? 100.0 * total.passed / total.checked : 0.0, seconds);
    return 0;
}
