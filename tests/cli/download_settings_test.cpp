// The download settings as a start reads them from a settings folder of the
// test's own: whole positive numbers set the limits, anything else keeps the
// default.

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/DownloadStartup.h"
#include "feeds/RemoteTree.h"
#include "support/TempDir.h"
#include "treedoc/Fetch.h"

namespace {

TEST(DownloadSettings, SetTheLimitsAndNonsenseKeepsTheDefaults) {
    testsupport::TempDir config;
    config.Write("Vantiro/Vantiro.conf", "[General]\nMinDownloadSpeed=2048\nStallSeconds=soon\nMaxRemoteItems=7\n");
    ASSERT_EQ(::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1), 0);
    const dom::FetchLimits fetchBefore = dom::DefaultFetchLimits();
    const feeds::RemoteTreeLimits remoteBefore = feeds::DefaultRemoteTreeLimits();
    app::ApplyDownloadSettings();
    EXPECT_EQ(dom::DefaultFetchLimits().lowSpeedBytes, 2048);
    EXPECT_EQ(dom::DefaultFetchLimits().lowSpeedSeconds, 30);
    EXPECT_EQ(feeds::DefaultRemoteTreeLimits().maxItems, 7);
    dom::DefaultFetchLimits() = fetchBefore;
    feeds::DefaultRemoteTreeLimits() = remoteBefore;
}

}  // namespace
