// The application: start-up shows the window with the tree and fav/hot.xml,
// About shows its box, save with the tree active writes no file,
// exit asks nothing; and the real program explains why it cannot start or
// why its sandbox is off.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTreeWidget>
#include <QWindow>
#include <sstream>

#include "app/CDlgAbout.h"
#include "app/CQuorinApp.h"
#include "app/CQuorinDoc.h"
#include "browser/CQuorinView.h"
#include "browser/PageWaits.h"
#include "frame/CMainFrame.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingModalUi.h"
#include "support/TempDir.h"
#include "treedoc/ProgramDirectory.h"
#include "treeview/CLeftView.h"

namespace {

using testsupport::Pump;
using testsupport::Record;
using testsupport::WaitUntil;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A program directory of our own: no feed that would reach past this machine.
void WriteProgramDirectory(const testsupport::TempDir& dir) {
    dir.Write("index.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree>"
              "<TreeNode Title=\"常用网站\" NodeSrc=\"/fav/hot.xml\"/>"
              "<TreeNode Title=\"本机\" Href=\"http://127.0.0.1:9/\"/></Tree>");
    // The stylesheet reference is relative, so fav.xsl has to lie in the same folder as this
    // document.
    dir.Write("fav/hot.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><?xml-stylesheet type=\"text/xsl\" href=\"fav.xsl\"?>"
              "<Tree Type=\"hot\"><TreeNode Title=\"本机\" Href=\"http://127.0.0.1:9/\"/></Tree>");
    // The fixed title in this stylesheet is what the start-up test later looks for in the window
    // caption; changing it here breaks that test.
    dir.Write("fav/fav.xsl",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
              "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
              "<xsl:output method=\"html\"/><xsl:template match=\"/\"><html><head><title>常用</title></head>"
              "<body><xsl:for-each select=\"Tree/TreeNode\"><p><xsl:value-of select=\"@Title\"/></p>"
              "</xsl:for-each></body></html></xsl:template></xsl:stylesheet>");
}

// Gives each test its own directory, settings and application. Members are destroyed in reverse
// order, so `app` is declared last and goes before the settings, dialogs and directory it was set
// up with.
class ShellApp : public ::testing::Test {
protected:
    void SetUp() override {
        WriteProgramDirectory(dir);
        previous = QDir::currentPath();
        // The working directory belongs to the whole process, so the old one is kept first and put
        // back in `TearDown`.
        QDir::setCurrent(Q(dir.Path()));
        treedoc::SetProgramDirectory(dir.Path());
        settings = std::make_unique<QSettings>(Q(dir.File("settings.ini")), QSettings::IniFormat);
        app = std::make_unique<app::CQuorinApp>(ui, *settings);
    }
    void TearDown() override {
        // The application ends while its directory is still the current one; only then does the
        // process step back out, before `dir` itself is destroyed.
        app.reset();
        QDir::setCurrent(previous);
    }

    testsupport::TempDir dir;
    testsupport::RecordingModalUi ui;
    QString previous;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<app::CQuorinApp> app;
};

TEST_F(ShellApp, StartUpShowsTheWindowWithTheTreeAndHotXml) {
    ASSERT_TRUE(app->InitInstance()) << app->StartupError().toStdString();
    frame::CMainFrame* frame = app->MainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(frame->windowIcon().isNull());

    // The tree has index.xml; the browser opens fav/hot.xml through fav.xsl.
    CLeftView* tree = frame->LeftView();
    // An assertion rather than an expectation, because `topLevelItem(0)` returns null on an empty
    // tree and the next line dereferences it.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("常用网站"));
    const QString hot = QUrl::fromLocalFile(Q(dir.File("fav/hot.xml"))).toString();
    EXPECT_TRUE(WaitUntil([&] { return frame->AddressBox()->currentText() == hot; }))
        << frame->AddressBox()->currentText().toStdString();
    // Proof that the transformation ran: 常用 stands only in the stylesheet's title element, not in
    // hot.xml, so the raw document could not produce this caption.
    EXPECT_TRUE(WaitUntil([&] { return frame->windowTitle() == QStringLiteral("常用-Vantiro"); }))
        << frame->windowTitle().toStdString();
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ShellApp, FirstHeadlineOfTheStartIsWrittenOnceTheWindowHasBeenDrawn) {
    testsupport::LocalHttpServer server;
    server.Route("/news",
                 {200, "application/rss+xml",
                  "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><item>"
                  "<title>头条</title><link>http://e.test/1</link></item></channel></rss>"});
    // Replaces the index.xml that `SetUp` wrote; it has to happen before `InitInstance`, so that
    // the start already finds the feed on the local server.
    dir.Write("index.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree>"
              "<TreeNode Title=\"新闻订阅\"><TreeNode Title=\"news\" Rss=\"" +
                  server.Url("/news") + "\"/></TreeNode></Tree>");
    ASSERT_TRUE(app->InitInstance()) << app->StartupError().toStdString();
    CLeftView* tree = app->MainFrame()->LeftView();
    // Nothing has been drawn before the event loop runs.
    EXPECT_TRUE(tree->HoldsSaves());
    bool drawnFirst = false;
    ASSERT_TRUE(WaitUntil([&] {
        // Each poll notes whether the window is exposed once saves are no longer held, and only
        // then looks for the headline in the file. Had the headline been written while saves were
        // still held, `drawnFirst` would stay false and the check after the wait would fail.
        if (!tree->HoldsSaves()) drawnFirst = app->MainFrame()->windowHandle()->isExposed();
        return testsupport::ReadFile(dir.File("index.xml")).find("头条") != std::string::npos;
    }));
    EXPECT_TRUE(drawnFirst);
    // The item was titled "news" in index.xml, so this caption can only have come from the
    // downloaded feed.
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("头条"));
}

TEST_F(ShellApp, ChangeToIndexXmlRightAfterTheStartIsSeen) {
    ASSERT_TRUE(app->InitInstance()) << app->StartupError().toStdString();
    CLeftView* tree = app->MainFrame()->LeftView();
    // Before the window has been drawn or the event loop has run.
    dir.Write("index.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree>"
              "<TreeNode Title=\"常用网站\" NodeSrc=\"/fav/hot.xml\"/>"
              "<TreeNode Title=\"别的程序加的\" Href=\"http://127.0.0.1:9/\"/></Tree>");
    EXPECT_TRUE(WaitUntil([&] {
        // Both versions of index.xml have two root items, so the count alone would not show the
        // change. It is tested first to keep `topLevelItem(1)` from being dereferenced as null
        // should the tree be polled while it has fewer items.
        return tree->topLevelItemCount() == 2 &&
               tree->topLevelItem(1)->text(0) == QStringLiteral("别的程序加的");
    }));
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ShellApp, FoldersOpenLastTimeOpenOnceTheWindowHasBeenDrawn) {
    // The first item opens at every start; the second only as it was left.
    dir.Write("index.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree>"
              "<TreeNode Title=\"常用网站\" NodeSrc=\"/fav/hot.xml\"/>"
              "<TreeNode Title=\"再来\" NodeSrc=\"/fav/hot.xml\"/></Tree>");
    const QString key = QStringLiteral("Window/ExpandedFolders");
    // Folders are remembered by caption. The value is stored before `InitInstance` so that it
    // looks like something left by an earlier run.
    settings->setValue(key, QStringList{QStringLiteral("再来")});
    ASSERT_TRUE(app->InitInstance()) << app->StartupError().toStdString();
    QTreeWidgetItem* folder = app->MainFrame()->LeftView()->topLevelItem(1);
    EXPECT_FALSE(folder->isExpanded()) << "opened before the window was drawn";
    ASSERT_TRUE(WaitUntil([&] { return folder->isExpanded(); }));
    EXPECT_TRUE(app->MainFrame()->windowHandle()->isExposed());
    // The child comes from hot.xml, so the folder was really filled from its `NodeSrc` and not
    // merely marked as expanded.
    EXPECT_EQ(folder->child(0)->text(0), QStringLiteral("本机"));
}

TEST_F(ShellApp, WindowClosedBeforeItsFoldersOpenedKeepsTheirList) {
    const QString key = QStringLiteral("Window/ExpandedFolders");
    settings->setValue(key, QStringList{QStringLiteral("本机")});
    ASSERT_TRUE(app->InitInstance()) << app->StartupError().toStdString();
    // No event loop has run since `InitInstance`, so the remembered folders are still waiting to
    // be opened. Closing now must not replace the stored list with what the tree happens to show.
    app->MainFrame()->close();
    EXPECT_EQ(settings->value(key).toStringList(), QStringList{QStringLiteral("本机")});
}

TEST_F(ShellApp, AboutShowsNameVersionCreditAndOk) {
    ASSERT_TRUE(app->InitInstance());
    bool inspected = false;
    // Queued before the action is triggered, since the box is modal and this function acts as its
    // user.
    ui.dialogAnswers.push_back([&](QDialog& dialog) {
        auto* about = qobject_cast<app::CDlgAbout*>(&dialog);
        // `ASSERT_NE` cannot be used here: it returns without a value, and this lambda returns an
        // int. Hence the expectation followed by an explicit return, with `Rejected` cast so that
        // both returns deduce the same type.
        EXPECT_NE(about, nullptr);
        if (!about) return int(QDialog::Rejected);
        inspected = true;
        EXPECT_EQ(about->windowTitle(), QStringLiteral("关于 Vantiro"));
        EXPECT_EQ(about->VersionLabel()->text(), QStringLiteral("Vantiro  版本 1.0"));
        EXPECT_FALSE(about->CreditLabel()->text().isEmpty());
        EXPECT_FALSE(about->IconLabel()->pixmap().isNull());
        EXPECT_EQ(about->OkButton()->text(), QStringLiteral("确定"));
        EXPECT_TRUE(about->OkButton()->isDefault());
        EXPECT_TRUE(about->isModal());
        about->OkButton()->click();  // OK ends it
        return about->result();
    });
    const QString caption = app->MainFrame()->windowTitle();
    app->MainFrame()->Action(57664)->trigger();
    // Without this check the test would pass even if the lambda never ran, as the expectations
    // inside it would simply be skipped.
    EXPECT_TRUE(inspected);
    EXPECT_EQ(ui.dialogRuns, 1);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(app->MainFrame()->windowTitle(), caption);  // nothing changes elsewhere
}

TEST_F(ShellApp, SaveWithTheTreeActiveWritesNothingAndSaysTheTreeIsSaved) {
    ASSERT_TRUE(app->InitInstance());
    frame::CMainFrame* frame = app->MainFrame();
    // The active pane decides what the save command applies to, so this has to come before the
    // trigger.
    frame->ActivatePane(frame::Pane::Tree);
    const std::string hot = dir.Read("fav/hot.xml");
    const std::string index = dir.Read("index.xml");

    // Were a file dialog asked, it would be answered with the user's own
    // favourites; Ctrl+S is the way a user reaches it.
    ui.fileAnswers.push_back(Q(dir.File("fav/hot.xml")));
    QAction* save = frame->Action(57603);
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+S"))));
    save->trigger();

    // The one queued answer is still there, so no file dialog took it.
    EXPECT_EQ(ui.fileAnswers.size(), 1u) << "a file dialog was shown";
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(dir.Read("fav/hot.xml"), hot);
    EXPECT_EQ(dir.Read("index.xml"), index);
    EXPECT_EQ(frame->MessagePaneText(), QString::fromUtf8(app::kMsgTreeAlreadySaved));
    EXPECT_FALSE(app->Document()->IsModified());
}

TEST_F(ShellApp, ExitClosesTheWindowWithoutAPrompt) {
    ASSERT_TRUE(app->InitInstance());
    frame::CMainFrame* frame = app->MainFrame();
    int closings = 0;
    QObject::connect(frame, &frame::CMainFrame::closing, [&] { ++closings; });
    frame->Action(57665)->trigger();
    EXPECT_FALSE(frame->isVisible());
    // Exactly one: a second `closing` signal for the same exit would fail here as well as a
    // missing one.
    EXPECT_EQ(closings, 1);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(ui.dialogRuns, 0);
}

// The real program, as a user starts it.
struct Run {
    QString out;
    QString err;
    int exitCode = -1;
    bool finished = false;
};

// Whether process `pid` has a child whose command name begins with `name`.
bool HasChildNamed(qint64 pid, const std::string& name) {
    // Linux lists children per thread, each under the thread that created it, so the `children`
    // file of every task is read. Only direct children are found, not grandchildren.
    QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::istringstream children(
            testsupport::ReadFile(tasks.filePath(task).toStdString() + "/children"));
        std::string child;
        while (children >> child) {
            // `rfind` with position 0 is a prefix test. The kernel cuts names in `comm` to 15
            // characters, so a longer program name must be passed in shortened form.
            if (testsupport::ReadFile("/proc/" + child + "/comm").rfind(name, 0) == 0) return true;
        }
    }
    return false;
}

// Keeps the outcome independent of the desktop or platform setting the tests were started under; a
// test that needs a platform adds its own.
QProcessEnvironment CleanEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    return env;
}

TEST(ShellProgram, WithoutADisplayItSaysSoAndFails) {
    testsupport::TempDir dir;
    WriteProgramDirectory(dir);
    QProcess program;
    program.setProcessEnvironment(CleanEnvironment());
    program.start(QStringLiteral(VANTIRO_BINARY), {"--data-dir", Q(dir.Path())});
    ASSERT_TRUE(program.waitForFinished(60000));
    // Checked before the exit code, which means something only if the program ended by itself and
    // did not crash.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("no display"))) << err.toStdString();
}

TEST(ShellProgram, AsRootItSaysTheSandboxIsOffAndRuns) {
    if (geteuid() != 0) GTEST_SKIP() << "only a root process turns the sandbox off";
    testsupport::TempDir dir;
    WriteProgramDirectory(dir);
    // A separate home and configuration folder keep the child away from the settings of the
    // account running the tests.
    testsupport::TempDir home;
    QProcessEnvironment env = CleanEnvironment();
    // The display variables have been removed, so without this the program would stop as in the
    // test above.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", Q(home.Path()));
    env.insert("XDG_CONFIG_HOME", Q(home.File("config")));
    // An inherited value could turn the sandbox off from outside, and the test is about the
    // program doing so on its own.
    env.remove("QTWEBENGINE_DISABLE_SANDBOX");
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VANTIRO_BINARY), {"--data-dir", Q(dir.Path())});
    ASSERT_TRUE(program.waitForStarted(30000));
    QString err;
    // Output is accumulated because a message may arrive split over several reads. The wait also
    // ends, with true, when the program stops, which avoids sitting out the full minute; the text
    // and state checks further down tell the two cases apart.
    const bool told = WaitUntil([&] {
        program.waitForReadyRead(50);
        err += QString::fromLocal8Bit(program.readAllStandardError());
        return err.contains(QStringLiteral("sandbox is turned off")) ||
               program.state() == QProcess::NotRunning;
    }, 60000);
    EXPECT_TRUE(told);
    EXPECT_TRUE(err.contains(QStringLiteral("running as root"))) << err.toStdString();
    // The web engine starts its helper processes, and the program goes on.
    const bool engineUp = WaitUntil([&] {
        // The name is exactly 15 characters, the most that `comm` holds, and so matches the
        // engine's longer process name. Once the program has ended its process id is 0, no such
        // directory exists under /proc, and the state test ends the wait.
        return HasChildNamed(program.processId(), "QtWebEngineProc") ||
               program.state() == QProcess::NotRunning;
    }, 60000);
    EXPECT_TRUE(engineUp);
    EXPECT_EQ(program.state(), QProcess::Running) << "the program ended: " << err.toStdString();
    // The program would run on by itself, so it is killed and then waited for before its temporary
    // directories go out of scope.
    program.kill();
    program.waitForFinished(30000);
}

}  // namespace
