// What the user sees while things happen: a page loading (progress, stop,
// the address of the page really shown), feeds whose download failed (a mark
// on the item and the reason in its tooltip), and tooltips that tell feeds
// apart. Real pages and feeds from a loopback server.

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QProgressBar>
#include <QToolTip>

#include "FrameFixture.h"
#include "support/LocalHttpServer.h"
#include "support/ReplyGate.h"
#include "treedoc/Fetch.h"
#include "treeview/CLeftView.h"

namespace {

using namespace frametest;
using testsupport::Pump;
using testsupport::Reply;
using testsupport::WaitUntil;

const char* const kPage = "<html><head><title>P</title></head><body>page</body></html>";

std::string Rss(const std::string& headline) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss "
           "version=\"2.0\"><channel><title>c</title>"
           "<item><title>" +
           headline +
           "</title><link>http://127.0.0.1:9/e</link></item>"
           "</channel></rss>";
}

QTreeWidgetItem* FindItem(QTreeWidget* tree, const QString& caption) {
    const QList<QTreeWidgetItem*> found =
        tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

class Feedback : public FrameTest {
protected:
    void SetUp() override {
        m_oldCwd = QDir::currentPath();
        QDir::setCurrent(Q(dir.Path()));
        m_oldLimits = dom::DefaultFetchLimits();
        // A stall is told within seconds, not half a minute.
        dom::DefaultFetchLimits().lowSpeedSeconds = 1;
        server.Handler("/held", [this](const testsupport::Request&) {
            held.Wait();
            return Reply{200, "text/html", kPage};
        });
        server.Route("/page", {200, "text/html", kPage});
        server.Route("/slow",
                     Reply::Slow(std::string(kPage) + std::string(4000, ' '), 8000, "text/html"));
    }
    void TearDown() override {
        held.Open();
        FrameTest::TearDown();
        dom::DefaultFetchLimits() = m_oldLimits;
        QDir::setCurrent(m_oldCwd);
    }

    // Shows a tooltip over the item's caption as the mouse does.
    QString HoverText(CLeftView* tree, QTreeWidgetItem* item) {
        tree->scrollToItem(item);
        const QPoint at = tree->visualItemRect(item).center();
        QHelpEvent help(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &help);
        const QString shown = QToolTip::text();
        QToolTip::hideText();
        return shown;
    }

    testsupport::LocalHttpServer server;
    testsupport::ReplyGate held;  // after the server: opened before it stops
    QString m_oldCwd;
    dom::FetchLimits m_oldLimits;
};

TEST_F(Feedback, LoadingShowsProgressEnablesStopAndEndsOnThePageShown) {
    MakeFrame();
    QAction* stop = Action(frame::ID_VIEW_STOP);
    QProgressBar* progress = mainFrame->LoadProgress();
    EXPECT_FALSE(stop->isEnabled());

    // A slow page: stop and progress while it comes, then the page's address.
    std::vector<int> values;
    QObject::connect(progress, &QProgressBar::valueChanged, [&](int v) { values.push_back(v); });
    mainFrame->AddressBox()->setEditText(Q(server.Url("/slow")));
    Action(1)->trigger();
    ASSERT_TRUE(WaitUntil([&] { return mainFrame->PageLoading(); }));
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_TRUE(progress->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return !mainFrame->PageLoading(); }));
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_FALSE(progress->isVisible());
    EXPECT_FALSE(values.empty());
    EXPECT_EQ(mainFrame->AddressBox()->currentText(), Q(server.Url("/slow")));

    // A page that never comes, stopped: the address box goes back to the page
    // that is shown, and the tree can open the stopped address again.
    mainFrame->LeftView()->navigateRequested(Q(server.Url("/held")));
    EXPECT_EQ(mainFrame->AddressBox()->currentText(), Q(server.Url("/held")));
    ASSERT_TRUE(
        WaitUntil([&] { return server.RequestCount("/held") == 1 && mainFrame->PageLoading(); }));
    stop->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !mainFrame->PageLoading(); }));
    EXPECT_EQ(mainFrame->AddressBox()->currentText(), Q(server.Url("/slow")));
    EXPECT_EQ(mainFrame->CurrentAddress(), Q(server.Url("/slow")));
    EXPECT_FALSE(stop->isEnabled());
    mainFrame->LeftView()->navigateRequested(Q(server.Url("/held")));
    EXPECT_TRUE(WaitUntil([&] { return server.RequestCount("/held") == 2; }));
    stop->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !mainFrame->PageLoading(); }));

    // A dead port: the engine's error page for that address is what is shown.
    mainFrame->AddressBox()->setEditText(QStringLiteral("http://127.0.0.1:9/gone"));
    Action(1)->trigger();
    ASSERT_TRUE(WaitUntil(
        [&] { return mainFrame->CurrentAddress() == QStringLiteral("http://127.0.0.1:9/gone"); }));
    EXPECT_FALSE(stop->isEnabled());
}

TEST_F(Feedback, FailedFeedsAreMarkedAndSayWhyGoodOnesTellTheirHeadlineAndCopy) {
    server.Route("/good.xml", {200, "text/xml", Rss("今天的头条")});
    server.Route("/missing.xml", {404, "text/html", "not here"});
    // Past repair: bytes that are no XML at all; and a web page, not a feed.
    server.Route("/broken.xml", {200, "text/xml", std::string("\x00\x01\x02\xff\xfe", 5)});
    server.Route("/page.html", {200, "text/html", "<html><body>hello</body></html>"});
    server.Route("/stall.xml", Reply::Stall(64));
    const std::string longTitle =
        "一个标题很长很长的收藏项目，它在两百像素宽的导航栏里放不下，只能在提示里看全";
    auto feed = [&](const std::string& title, const std::string& url) {
        return "<TreeNode Title=\"" + title + "\" Rss=\"" + url + "\"/>";
    };
    dir.Write(
        "index.xml",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree><TreeNode Title=\"订阅\">" +
            feed("好的", server.Url("/good.xml")) + feed("无主机", "http://127.0.0.1:9/feed.xml") +
            feed("不存在", server.Url("/missing.xml")) + feed("坏的", server.Url("/broken.xml")) +
            feed("网页", server.Url("/page.html")) + feed("卡住", server.Url("/stall.xml")) +
            "</TreeNode><TreeNode Title=\"" + longTitle +
            "\" Href=\"http://127.0.0.1:9/\"/>"
            "<TreeNode Title=\"远程目录\" NodeSrc=\"" +
            server.Url("/tree.xml") + "\"/></Tree>");
    dir.Write("fav/hot.xml", "<?xml version=\"1.0\"?><Tree Type=\"hot\"/>");
    MakeFrame();
    CLeftView* tree = mainFrame->LeftView();
    tree->OnInitialUpdate();
    ASSERT_TRUE(WaitUntil([&] { return tree->TaskQueue().empty(); }, 60000));

    const QImage plain = tree->ImageList().Icon(IMG_FEED, IMG_FOLDER_OPEN).pixmap(16, 16).toImage();
    // A dead host, a 404, bytes that are no XML, a web page, a stall.
    for (const char* title : {"无主机", "不存在", "坏的", "网页", "卡住"}) {
        SCOPED_TRACE(title);
        auto* item = CLeftView::AsTreeItem(FindItem(tree, QString::fromUtf8(title)));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->DownloadFailed());
        // The reason is the one the item's first child shows, in its format.
        const QString shownReason = item->child(0)->text(0);
        EXPECT_TRUE(shownReason.startsWith(QStringLiteral("加载错误:")))
            << shownReason.toStdString();
        EXPECT_EQ(item->FailureReason(), shownReason);
        EXPECT_NE(item->icon(0).pixmap(16, 16).toImage(), plain) << "no mark on the picture";
        const QString tip = HoverText(tree, item);
        EXPECT_TRUE(tip.startsWith(QStringLiteral("标题: ") + QString::fromUtf8(title)))
            << tip.toStdString();
        EXPECT_TRUE(tip.contains(QStringLiteral("副本: 尚未下载"))) << tip.toStdString();
        EXPECT_TRUE(tip.endsWith(QStringLiteral("下载失败: ") + shownReason)) << tip.toStdString();
    }

    // The good feed: no mark; its own title, the headline it shows and the
    // time of its copy, so two feeds with one headline can be told apart.
    auto* good = CLeftView::AsTreeItem(FindItem(tree, QStringLiteral("今天的头条")));
    ASSERT_NE(good, nullptr);
    EXPECT_FALSE(good->DownloadFailed());
    EXPECT_EQ(good->icon(0).pixmap(16, 16).toImage(), plain);
    const QDateTime made = QFileInfo(Q(dir.File("rss/好的.xml"))).lastModified();
    ASSERT_TRUE(made.isValid());
    EXPECT_EQ(HoverText(tree, good), QStringLiteral("标题: 好的\n最新: 今天的头条\n副本: ") +
                                         made.toString(QStringLiteral("yyyy年M月d日 HH:mm")));

    // A remote tree document that is not there is marked the same way.
    server.Route("/tree.xml", {404, "text/html", "no"});
    auto* remote = CLeftView::AsTreeItem(FindItem(tree, QStringLiteral("远程目录")));
    ASSERT_NE(remote, nullptr);
    tree->expandItem(remote);
    ASSERT_TRUE(WaitUntil([&] { return tree->TaskQueue().empty(); }, 30000));
    remote = CLeftView::AsTreeItem(FindItem(tree, QStringLiteral("远程目录")));
    ASSERT_NE(remote, nullptr);
    EXPECT_TRUE(remote->DownloadFailed());
    const QString remoteTip = HoverText(tree, remote);
    EXPECT_TRUE(
        remoteTip.startsWith(QStringLiteral("远程目录\n副本: 尚未下载\n下载失败: 加载错误:")))
        << remoteTip.toStdString();

    // A caption too long for the pane is shown whole.
    QTreeWidgetItem* longItem = FindItem(tree, Q(longTitle));
    ASSERT_NE(longItem, nullptr);
    EXPECT_EQ(HoverText(tree, longItem), Q(longTitle));

    // Mended at the server and refreshed: the mark goes.
    server.Route("/missing.xml", {200, "text/xml", Rss("回来了")});
    auto* mended = CLeftView::AsTreeItem(FindItem(tree, QStringLiteral("不存在")));
    tree->setCurrentItem(mended);
    mended->setSelected(true);
    const uint64_t mendedSerial = mended->Serial();
    tree->OnRefresh();
    ASSERT_TRUE(WaitUntil([&] { return tree->TaskQueue().empty(); }, 30000));
    // Captioned with its headline now.
    mended = tree->FindLiveItem(mendedSerial);
    ASSERT_NE(mended, nullptr);
    EXPECT_EQ(mended->text(0), QStringLiteral("回来了"));
    EXPECT_FALSE(mended->DownloadFailed());
    EXPECT_FALSE(HoverText(tree, mended).contains(QStringLiteral("下载失败")));
}

}  // namespace
