// The window as the user left it, given back at the next start: its place,
// size and maximised state, the splitter, and the open folders. Each "run" is
// a real main frame of its own against one settings file, closed as 退出 does.

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTreeWidget>
#include <memory>
#include <string>

#include "ChildRun.h"
#include "FrameFixture.h"
#include "support/LocalHttpServer.h"
#include "treeview/CLeftView.h"

namespace {

using frametest::Q;
using testsupport::WaitUntil;

class WindowMemory : public ::testing::Test {
protected:
    void SetUp() override {
        server.Route("/gone.xml", testsupport::Reply{404, "text/plain", "no such feed"});
        dir.Write(
            "index.xml",
            "<?xml version=\"1.0\"?>\n<Tree>\n"
            "  <TreeNode Title=\"新闻订阅\"><TreeNode Title=\"说明\" "
            "Href=\"http://127.0.0.1:9/a\"/></TreeNode>\n"
            "  <TreeNode Title=\"站点\">\n"
            "    <TreeNode Title=\"分组\"><TreeNode Title=\"甲\" Href=\"http://127.0.0.1:9/b\"/>"
            "</TreeNode>\n"
            "    <TreeNode Title=\"分组\"><TreeNode Title=\"乙\" Href=\"http://127.0.0.1:9/c\"/>"
            "</TreeNode>\n"
            "  </TreeNode>\n"
            "  <TreeNode Title=\"收藏\" NodeSrc=\"/fav/mine.xml\"/>\n"
            "  <TreeNode Title=\"无人订阅\" Rss=\"" +
                server.Url("/gone.xml") + "\"/>\n</Tree>\n");
        dir.Write(
            "fav/mine.xml",
            "<?xml version=\"1.0\"?>\n<Tree Type=\"fav\">\n"
            "  <TreeNode Title=\"文件夹\"><TreeNode Title=\"页\" Href=\"http://127.0.0.1:9/d\"/>"
            "</TreeNode>\n</Tree>\n");
        dir.Write("fav/hot.xml", "<?xml version=\"1.0\"?><Tree Type=\"hot\"/>");
        treedoc::SetProgramDirectory(dir.Path());
        m_oldCwd = QDir::currentPath();
        QDir::setCurrent(Q(dir.Path()));
        settingsPath = dir.Write("settings.ini", "");
    }
    void TearDown() override {
        frame.reset();
        settings.reset();
        QDir::setCurrent(m_oldCwd);
    }

    // A start of the window, as the application does it: made, first
    // update, shown, and once drawn the open folders.
    void Start() {
        settings = std::make_unique<QSettings>(Q(settingsPath), QSettings::IniFormat);
        frame = std::make_unique<frame::CMainFrame>(ui, *settings);
        frame->OnInitialUpdate();
        frame->show();
        ASSERT_TRUE(WaitUntil([&] { return frame->isVisible(); }));
        frame->RestoreExpandedFolders();
    }
    // 退出: the window closes, the settings reach the file.
    void Quit() {
        frame->close();
        frame.reset();
        settings->sync();
        settings.reset();
    }

    CLeftView* Tree() { return frame->LeftView(); }
    // The `nth` item captioned `caption` under `parent` (the top level for null).
    QTreeWidgetItem* Child(QTreeWidgetItem* parent, const char* caption, int nth = 0) {
        const int count = parent ? parent->childCount() : Tree()->topLevelItemCount();
        for (int i = 0; i < count; ++i) {
            QTreeWidgetItem* item = parent ? parent->child(i) : Tree()->topLevelItem(i);
            if (item->text(0) == QString::fromUtf8(caption) && nth-- == 0) return item;
        }
        ADD_FAILURE() << "no item " << caption;
        return nullptr;
    }
    bool Expanded(QTreeWidgetItem* item) { return item && item->isExpanded(); }
    QStringList SavedFolders() {
        QSettings file(Q(settingsPath), QSettings::IniFormat);
        return file.value(QStringLiteral("Window/ExpandedFolders")).toStringList();
    }

    testsupport::LocalHttpServer server;
    testsupport::TempDir dir;
    testsupport::RecordingModalUi ui;
    std::string settingsPath;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<frame::CMainFrame> frame;

private:
    QString m_oldCwd;
};

TEST_F(WindowMemory, PlaceSizeSplitterAndOpenFoldersComeBackAtTheNextStart) {
    const QRect placed(40, 50, 640, 480);
    {
        SCOPED_TRACE("first run: a new window");
        Start();
        EXPECT_EQ(frame->size(), QSize(1024, 720));
        EXPECT_TRUE(Expanded(Child(nullptr, "新闻订阅")));
        EXPECT_FALSE(Expanded(Child(nullptr, "站点")));

        frame->setGeometry(placed);
        ASSERT_TRUE(WaitUntil([&] { return frame->geometry() == placed; }));
        frame->Splitter()->setSizes({300, 340});
        ASSERT_TRUE(WaitUntil([&] { return frame->Splitter()->sizes().value(0) == 300; }));
        QTreeWidgetItem* sites = Child(nullptr, "站点");
        Tree()->expandItem(sites);
        Tree()->expandItem(Child(sites, "分组", 1));  // the second of two alike
        QTreeWidgetItem* mine = Child(nullptr, "收藏");
        Tree()->expandItem(mine);
        Tree()->expandItem(Child(mine, "文件夹"));
        // A feed without a copy downloads as it opens; this one's server has none.
        Tree()->expandItem(Child(nullptr, "无人订阅"));
        ASSERT_TRUE(WaitUntil([&] {
            const CTreeItem* feed = CLeftView::AsTreeItem(Child(nullptr, "无人订阅"));
            return feed && feed->DownloadFailed() && Tree()->TaskQueue().empty();
        }));
        ASSERT_TRUE(Expanded(Child(nullptr, "无人订阅")));
        Quit();
    }
    {
        SCOPED_TRACE("second run: as it was left");
        const size_t feedRequests = server.RequestCount("/gone.xml");
        Start();
        EXPECT_EQ(frame->geometry(), placed);
        EXPECT_FALSE(frame->isMaximized());
        EXPECT_TRUE(WaitUntil([&] { return frame->Splitter()->sizes().value(0) == 300; }))
            << frame->Splitter()->sizes().value(0);
        QTreeWidgetItem* sites = Child(nullptr, "站点");
        EXPECT_TRUE(Expanded(sites));
        EXPECT_FALSE(Expanded(Child(sites, "分组", 0)));
        EXPECT_TRUE(Expanded(Child(sites, "分组", 1)));
        // The document's items were loaded to be shown open.
        QTreeWidgetItem* mine = Child(nullptr, "收藏");
        EXPECT_TRUE(Expanded(mine));
        QTreeWidgetItem* folder = Child(mine, "文件夹");
        EXPECT_TRUE(Expanded(folder));
        EXPECT_NE(Child(folder, "页"), nullptr);
        // Opening the feed would download it again: it stays closed, and
        // nothing was asked of its server.
        EXPECT_FALSE(Expanded(Child(nullptr, "无人订阅")));
        EXPECT_TRUE(Tree()->TaskQueue().empty());
        EXPECT_EQ(Tree()->RunningWorkers(), 0);
        EXPECT_EQ(server.RequestCount("/gone.xml"), feedRequests);

        // Maximised, with a folder closed.
        Tree()->collapseItem(sites);
        frame->showMaximized();
        ASSERT_TRUE(WaitUntil([&] { return frame->isMaximized(); }));
        Quit();
    }
    // The feed left closed is still remembered; the closed folder and the
    // one inside it are not.
    const QStringList saved = SavedFolders();
    EXPECT_TRUE(saved.contains(QStringLiteral("无人订阅"))) << saved.join(u',').toStdString();
    for (const QString& key : saved) EXPECT_FALSE(key.startsWith(QStringLiteral("站点")));
    {
        SCOPED_TRACE("third run: maximised, and a folder gone from its document");
        dir.Write("fav/mine.xml",
                  "<?xml version=\"1.0\"?>\n<Tree Type=\"fav\">\n"
                  "  <TreeNode Title=\"页\" Href=\"http://127.0.0.1:9/d\"/>\n</Tree>\n");
        Start();
        EXPECT_TRUE(frame->isMaximized());
        EXPECT_FALSE(Expanded(Child(nullptr, "站点")));
        EXPECT_TRUE(Expanded(Child(nullptr, "收藏")));
        frame->showNormal();
        ASSERT_TRUE(WaitUntil([&] { return !frame->isMaximized(); }));
        EXPECT_EQ(frame->geometry(), placed);
        Quit();
    }
    for (const QString& key : SavedFolders()) {
        EXPECT_FALSE(key.contains(QStringLiteral("文件夹"))) << "a folder that went is forgotten";
    }
}

// A saved place that is no use: the window starts where a new one does.
TEST_F(WindowMemory, UnusableSavedGeometryIsNotUsed) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* name;
        QRect placed;        // where the first run leaves the window; empty: no run
        QByteArray written;  // else what the settings file holds
    } cases[] = {
        {"off every screen", QRect(screen.right() + 2000, screen.bottom() + 2000, 640, 480), {}},
        {"only a sliver on the screen", QRect(screen.right() - 10, 50, 640, 480), {}},
        {"not a saved geometry", {}, QByteArray("\x01\xd9\xd0\xcb junk", 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("settings.ini", "");
        if (!c.placed.isEmpty()) {
            Start();
            frame->setGeometry(c.placed);
            ASSERT_TRUE(WaitUntil([&] { return frame->geometry() == c.placed; }));
            Quit();
        } else {
            QSettings file(Q(settingsPath), QSettings::IniFormat);
            file.setValue(QStringLiteral("Window/Geometry"), c.written);
        }
        Start();
        EXPECT_EQ(frame->size(), QSize(1024, 720));
        EXPECT_TRUE(frame->frameGeometry().intersects(screen));
        Quit();
    }
}

// The tree pane starts wide enough for a caption of about thirty characters,
// never more than half the window.
TEST_F(WindowMemory, TreePaneStartsWideEnoughForTypicalCaptions) {
    Start();
    const int tree = frame->Splitter()->sizes().value(0);
    const QFontMetrics metrics(Tree()->font());
    EXPECT_GE(tree, metrics.horizontalAdvance(QString(28, u'x')));
    EXPECT_GE(tree, metrics.horizontalAdvance(QStringLiteral("少数派：高效工作，品质生活")));
    EXPECT_LE(tree, frame->width() / 2);
    Quit();
}

// However many folders are open, the settings file keeps a bounded list.
TEST_F(WindowMemory, RemembersABoundedNumberOfOpenFolders) {
    std::string items = "<TreeNode Title=\"新闻订阅\"/>";
    for (int i = 0; i < 600; ++i) {
        items += "<TreeNode Title=\"文件夹 " + std::to_string(i) +
                 "\"><TreeNode Title=\"页\" Href=\"http://127.0.0.1:9/\"/></TreeNode>";
    }
    dir.Write("index.xml", "<?xml version=\"1.0\"?><Tree>" + items + "</Tree>");
    Start();
    for (int i = 1; i < Tree()->topLevelItemCount(); ++i) {
        Tree()->expandItem(Tree()->topLevelItem(i));
    }
    Quit();
    const QStringList saved = SavedFolders();
    ASSERT_EQ(saved.size(), treeview::ExpandedFolders::kMaxKeys);
    EXPECT_EQ(saved.first(), QStringLiteral("新闻订阅"));

    Start();
    EXPECT_TRUE(Expanded(Tree()->topLevelItem(treeview::ExpandedFolders::kMaxKeys - 1)));
    EXPECT_FALSE(Expanded(Tree()->topLevelItem(treeview::ExpandedFolders::kMaxKeys)));
    Quit();
}

// Two starts of the window in processes of their own: what the second sees
// came through the settings file, not through anything the first left in memory.
TEST_F(WindowMemory, ComesBackInANewProcess) {
    for (const char* run : {"first", "second"}) {
        SCOPED_TRACE(run);
        frametest::RunChildTest(QStringLiteral("WindowMemoryChild.*"),
                                {{QStringLiteral("VANTIRO_WINDOW_DATA"), Q(dir.Path())},
                                 {QStringLiteral("VANTIRO_WINDOW_RUN"), QString::fromUtf8(run)}});
    }
}

TEST(WindowMemoryChild, OneStart) {
    if (!frametest::RunningAsChild()) GTEST_SKIP() << "run by WindowMemory.ComesBackInANewProcess";
    const QString data = qEnvironmentVariable("VANTIRO_WINDOW_DATA");
    const bool first = qEnvironmentVariable("VANTIRO_WINDOW_RUN") == QStringLiteral("first");
    treedoc::SetProgramDirectory(data.toStdString());
    QDir::setCurrent(data);
    QSettings settings(data + QStringLiteral("/settings.ini"), QSettings::IniFormat);
    testsupport::RecordingModalUi ui;
    auto window = std::make_unique<frame::CMainFrame>(ui, settings);
    window->OnInitialUpdate();
    window->show();
    ASSERT_TRUE(WaitUntil([&] { return window->isVisible(); }));
    window->RestoreExpandedFolders();
    CLeftView* tree = window->LeftView();
    auto top = [&](const char* caption) {
        const QList<QTreeWidgetItem*> found =
            tree->findItems(QString::fromUtf8(caption), Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    };
    ASSERT_NE(top("站点"), nullptr);
    ASSERT_NE(top("收藏"), nullptr);
    const QRect placed(30, 40, 600, 450);
    if (first) {
        window->setGeometry(placed);
        ASSERT_TRUE(WaitUntil([&] { return window->geometry() == placed; }));
        window->Splitter()->setSizes({260, 340});
        ASSERT_TRUE(WaitUntil([&] { return window->Splitter()->sizes().value(0) == 260; }));
        tree->expandItem(top("站点"));
        tree->expandItem(top("收藏"));
    } else {
        EXPECT_EQ(window->geometry(), placed);
        EXPECT_TRUE(WaitUntil([&] { return window->Splitter()->sizes().value(0) == 260; }));
        EXPECT_TRUE(top("站点")->isExpanded());
        EXPECT_TRUE(top("收藏")->isExpanded());
        EXPECT_GT(top("收藏")->childCount(), 0);
        EXPECT_FALSE(top("无人订阅")->isExpanded());
    }
    window->close();
    window.reset();
    settings.sync();
    EXPECT_EQ(settings.status(), QSettings::NoError);
}

}  // namespace
