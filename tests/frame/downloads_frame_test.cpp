// The window's share of downloads and browsing data, in the real main frame:
// 下载 in the 查看 menu, the status bar's line while a download runs, the
// question before closing over one, and 清除浏览数据.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QToolButton>
#include <QWebEngineDownloadRequest>

#include "FrameFixture.h"
#include "browser/ClearBrowsingData.h"
#include "browser/DownloadManager.h"
#include "browser/DownloadsWindow.h"
#include "frame/CommandIds.h"
#include "support/LocalHttpServer.h"

namespace {

using namespace frametest;
using browser::DownloadManager;
using testsupport::WaitUntil;

// Each test gets a shown frame, an emptied download folder and a server whose file never finishes.
// StartLongDownload brings a download to the point where bytes have arrived, and it stays there
// until the test or TearDown ends it.
class FrameDownloads : public FrameTest {
protected:
    void SetUp() override {
        MakeFrame();
        folder = DownloadManager::DownloadFolder();
        // Leftovers of an earlier run would spoil the tests that expect an empty folder at the
        // end.
        QDir(folder).removeRecursively();
        // A part of a file, then nothing: a download that runs until ended.
        testsupport::Reply stall = testsupport::Reply::Stall(64 * 1024, "application/zip");
        // Sent as an attachment, the reply becomes a download instead of a page.
        stall.headers.push_back({"Content-Disposition", "attachment; filename=\"long.zip\""});
        server.Route("/long.zip", stall);
    }
    // Downloads are cancelled and waited for while the frame still exists, since the base TearDown
    // destroys it and the manager is reached through it.
    void TearDown() override {
        if (mainFrame) mainFrame->Downloads()->CancelAll();
        WaitUntil([&] { return !mainFrame || mainFrame->Downloads()->RunningCount() == 0; });
        FrameTest::TearDown();
    }
    // Returns null when no download starts, so callers assert on the result before using it. It
    // expects none to be running yet, as it waits for a count of exactly 1.
    QWebEngineDownloadRequest* StartLongDownload() {
        Browser()->Navigate2(Q(server.Url("/long.zip")));
        DownloadManager* downloads = mainFrame->Downloads();
        if (!WaitUntil([&] { return downloads->RunningCount() == 1; })) return nullptr;
        QWebEngineDownloadRequest* download = downloads->Downloads().last();
        // Waits for data, so that pausing, closing or cancelling meets a transfer that is really
        // under way.
        WaitUntil([&] { return download->receivedBytes() > 0; });
        return download;
    }

    testsupport::LocalHttpServer server;
    QString folder;
};

TEST_F(FrameDownloads, ARunningDownloadShowsInTheStatusBarAndTheList) {
    QToolButton* status = mainFrame->DownloadStatus();
    // isHidden reads the widget's own flag, so the answer does not depend on whether its parents
    // are on screen.
    EXPECT_TRUE(status->isHidden());
    QWebEngineDownloadRequest* download = StartLongDownload();
    ASSERT_NE(download, nullptr);
    EXPECT_FALSE(status->isHidden());
    EXPECT_EQ(status->text(), QStringLiteral("正在下载 1 个文件…"));

    browser::DownloadsWindow* list = mainFrame->DownloadsList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->windowTitle(), QStringLiteral("下载"));
    browser::DownloadRow* row = list->RowOf(download);
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->pauseButton->isHidden());
    EXPECT_EQ(row->pauseButton->text(), QStringLiteral("暂停"));
    row->pauseButton->click();
    // The click is a request to the engine, and the state changes later in the event loop. The
    // row's texts are read right after the change, so they must follow it without further delay.
    ASSERT_TRUE(WaitUntil([&] { return download->isPaused(); }));
    EXPECT_EQ(row->pauseButton->text(), QStringLiteral("继续"));
    EXPECT_TRUE(row->StatusText().contains(QStringLiteral("已暂停")));
    row->cancelButton->click();
    ASSERT_TRUE(WaitUntil([&] { return download->isFinished(); }));
    EXPECT_EQ(row->StatusText(), QStringLiteral("已取消"));
    // With the one download cancelled none is running, and the status line must be hidden again
    // although the row stays in the list.
    EXPECT_TRUE(status->isHidden());

    // The menu entry shows the list again once closed.
    list->close();
    Action(frame::ID_VIEW_DOWNLOADS)->trigger();
    EXPECT_TRUE(mainFrame->DownloadsList()->isVisible());
}

TEST_F(FrameDownloads, ClosingOverARunningDownloadAsksFirst) {
    QWebEngineDownloadRequest* download = StartLongDownload();
    ASSERT_NE(download, nullptr);
    // 否: the window stays, and so does the download.
    ui.questionAnswers.push_back(false);
    // A false result means that the window refused the close event.
    EXPECT_FALSE(mainFrame->close());
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_TRUE(ui.questions[0].text.contains(QStringLiteral("有 1 个文件正在下载")));
    EXPECT_TRUE(mainFrame->isVisible());
    EXPECT_FALSE(download->isFinished());
    // 是: closed (once the page has agreed too), the download ended and no
    // part of it left.
    ui.questionAnswers.push_back(true);
    // The result is not checked, because the page is asked too and answers later; the window may
    // still be open when close() returns.
    mainFrame->close();
    ASSERT_TRUE(WaitUntil([&] { return !mainFrame->isVisible(); }));
    EXPECT_EQ(ui.questions.size(), 2u) << "asked once more, not again when the page agreed";
    ASSERT_TRUE(WaitUntil([&] { return download->isFinished(); }));
    // Hidden files are listed as well, so a partial file under a dot name would be noticed.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(FrameDownloads, TheEndOfTheSessionClosesOverADownloadWithoutAsking) {
    QWebEngineDownloadRequest* download = StartLongDownload();
    ASSERT_NE(download, nullptr);
    mainFrame->CloseWithoutQuestions();
    // Checked without waiting, unlike the close above: the window must be gone when
    // CloseWithoutQuestions returns. The download may still need the event loop to end.
    EXPECT_FALSE(mainFrame->isVisible());
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(ui.questions.empty());
    ASSERT_TRUE(WaitUntil([&] { return download->isFinished(); }));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(FrameDownloads, ClosingWithoutDownloadsAsksNothing) {
    EXPECT_TRUE(mainFrame->close());
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(FrameDownloads, ClearBrowsingDataRemovesTheCookiesTickedAndCallsTheHistoryHook) {
    // Max-Age gives the cookie an hour to live, so it does not run out during the test and its
    // absence later means it was cleared.
    server.Route(
        "/set",
        {200, "text/html", "<title>set</title>", {{"Set-Cookie", "who=me; Max-Age=3600; Path=/"}}});
    server.Route("/show", {200, "text/html", "<title>show</title>"});
    ASSERT_FALSE(testsupport::LoadAndWait(*Browser(), Q(server.Url("/set"))).isEmpty());
    // Loads /show with a query and finds the request by its whole target, so the call with "2"
    // does not pick up the request made with "1". An empty result means that no cookie was sent.
    auto cookieSent = [&](const char* query) {
        testsupport::LoadAndWait(*Browser(), Q(server.Url(std::string("/show?") + query)));
        for (const auto& r : server.Requests()) {
            if (r.target == std::string("/show?") + query) return r.Header("Cookie");
        }
        // A missing request must not look like a missing cookie, so it gives a text instead of an
        // empty string.
        return std::string("<no request>");
    };
    ASSERT_EQ(cookieSent("1"), "who=me");

    int historyCleared = 0;
    mainFrame->SetHistoryClearer([&] { ++historyCleared; });
    // Cookies only: the history stays.
    ui.dialogAnswers.push_back([](QDialog& dialog) {
        auto& d = static_cast<browser::ClearBrowsingDataDialog&>(dialog);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("清除浏览数据"));
        // The cookie box is left as the dialog sets it, so the check below also relies on its
        // being ticked from the start.
        d.history->setChecked(false);
        d.cache->setChecked(false);
        return int(QDialog::Accepted);
    });
    Action(frame::ID_CLEAR_BROWSING_DATA)->trigger();
    EXPECT_EQ(historyCleared, 0);
    // Cookies are removed in the background, so this is polled instead of checked once.
    ASSERT_TRUE(WaitUntil([&] { return cookieSent("2").empty(); }));

    // Everything, the history included; 取消 clears nothing.
    ui.dialogAnswers.push_back([](QDialog&) { return int(QDialog::Rejected); });
    Action(frame::ID_CLEAR_BROWSING_DATA)->trigger();
    EXPECT_EQ(historyCleared, 0);
    ui.dialogAnswers.push_back([](QDialog&) { return int(QDialog::Accepted); });
    Action(frame::ID_CLEAR_BROWSING_DATA)->trigger();
    // The dialog was accepted untouched, so the history is ticked by default. The count of 1
    // covers all three rounds: unticked, rejected, accepted.
    EXPECT_EQ(historyCleared, 1);
}

}  // namespace
