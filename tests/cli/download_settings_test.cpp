// The download settings as a start reads them from a settings folder of the
// test's own: whole positive numbers set the limits, anything else keeps the
// default; the queue's limits are held at the most it may run.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/DownloadStartup.h"
#include "feeds/DownloadQueue.h"
#include "feeds/RemoteTree.h"
#include "support/TempDir.h"
#include "treedoc/Fetch.h"

namespace {

// Qt takes the settings folder from the environment once per process, so
// every test here writes its settings into this one folder.
void WriteSettings(const std::string& text) {
    static const testsupport::TempDir config;
    static const bool named = ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1) == 0;
    ASSERT_TRUE(named);
    const std::string file = config.Write("Vantiro/Vantiro.conf", text);
    // A new time for each text, so that Qt's cache of the file never takes a
    // rewrite for the text it read before.
    static int writes = 0;
    std::filesystem::last_write_time(
        file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(++writes));
}

TEST(DownloadSettings, SetTheLimitsAndNonsenseKeepsTheDefaults) {
    WriteSettings("[General]\nMinDownloadSpeed=2048\nStallSeconds=soon\nMaxRemoteItems=7\n");
    const dom::FetchLimits fetchBefore = dom::DefaultFetchLimits();
    const feeds::RemoteTreeLimits remoteBefore = feeds::DefaultRemoteTreeLimits();
    app::ApplyDownloadSettings();
    EXPECT_EQ(dom::DefaultFetchLimits().lowSpeedBytes, 2048);
    EXPECT_EQ(dom::DefaultFetchLimits().lowSpeedSeconds, 30);
    EXPECT_EQ(feeds::DefaultRemoteTreeLimits().maxItems, 7);
    dom::DefaultFetchLimits() = fetchBefore;
    feeds::DefaultRemoteTreeLimits() = remoteBefore;
}

TEST(DownloadSettings, TheQueueLimitsComeFromTheSettingsAndABadValueMeansTheDefault) {
    constexpr int kTotal = feeds::DownloadLimits::kDefaultMaxDownloads;
    constexpr int kPerServer = feeds::DownloadLimits::kDefaultMaxDownloadsPerServer;
    constexpr int kMost = feeds::DownloadLimits::kMostDownloads;
    const struct {
        const char* name;
        const char* lines;
        int total;
        int perServer;
    } cases[] = {
        {"none set", "", kTotal, kPerServer},
        {"both set", "MaxDownloads=32\nMaxDownloadsPerServer=4\n", 32, 4},
        {"one downloading at a time", "MaxDownloads=1\nMaxDownloadsPerServer=1\n", 1, 1},
        {"zero and negative", "MaxDownloads=0\nMaxDownloadsPerServer=-3\n", kTotal, kPerServer},
        {"not whole numbers", "MaxDownloads=many\nMaxDownloadsPerServer=2.5\n", kTotal, kPerServer},
        {"above the most", "MaxDownloads=100000\nMaxDownloadsPerServer=65\n", kMost, kMost},
    };
    const feeds::DownloadLimits before = feeds::DefaultDownloadLimits();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(std::string("[General]\n") + c.lines);
        // Set first, so that a value kept from before could not pass as the default.
        feeds::DefaultDownloadLimits() = {2, 3};
        app::ApplyDownloadSettings();
        EXPECT_EQ(feeds::DefaultDownloadLimits().maxDownloads, c.total);
        EXPECT_EQ(feeds::DefaultDownloadLimits().maxDownloadsPerServer, c.perServer);
    }
    feeds::DefaultDownloadLimits() = before;
}

}  // namespace
