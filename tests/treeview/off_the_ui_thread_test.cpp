// Work beside the window: the UI thread keeps serving its events while it
// waits, and gets back the work's result or what it threw.

#include <gtest/gtest.h>

#include <QTimer>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "treeview/OffTheUiThread.h"

namespace {

TEST(OffTheUiThread, TheUiThreadServesEventsWhileTheWorkRuns) {
    // The work can only end once an event posted to the UI thread has run.
    std::promise<std::string> fromUiThread;
    QTimer::singleShot(0, [&fromUiThread] { fromUiThread.set_value("served"); });
    std::shared_future<std::string> served = fromUiThread.get_future().share();
    const std::thread::id uiThread = std::this_thread::get_id();
    const auto [text, ranElsewhere] =
        treeview::OffTheUiThread<std::pair<std::string, bool>>([served, uiThread] {
            return std::make_pair(served.get(), std::this_thread::get_id() != uiThread);
        });
    EXPECT_EQ(text, "served");
    EXPECT_TRUE(ranElsewhere);
}

TEST(OffTheUiThread, WhatTheWorkThrowsComesBack) {
    EXPECT_THROW(treeview::OffTheUiThread<int>([]() -> int { throw std::runtime_error("no"); }),
                 std::runtime_error);
    // And the next one still works.
    EXPECT_EQ(treeview::OffTheUiThread<int>([] { return 7; }), 7);
}

}  // namespace
