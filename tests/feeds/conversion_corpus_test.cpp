// Real feeds from public feed parsers' test suites (tests/fixtures/feeds/corpus):
// every one converts to the entries, titles and links its suite expects.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "feeds/FeedCorpusCheck.h"

namespace {

namespace fs = std::filesystem;

TEST(FeedCorpus, EveryFeedReadsAsItsSuiteExpects) {
    const fs::path corpus = fs::path(VANTIRO_TEST_FIXTURES) / "feeds" / "corpus";
    std::vector<fs::path> feeds;
    for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
        if (entry.is_regular_file() && entry.path().extension() == ".xml")
            feeds.push_back(entry.path());
    }
    ASSERT_FALSE(feeds.empty());
    for (const fs::path& feed : feeds) {
        SCOPED_TRACE(fs::relative(feed, corpus).string());
        const corpuscheck::Outcome outcome = corpuscheck::CheckFile(feed);
        EXPECT_TRUE(outcome.checked) << "the suite expects nothing we compare";
        EXPECT_TRUE(outcome.passed) << outcome.why;
    }
}

}  // namespace
