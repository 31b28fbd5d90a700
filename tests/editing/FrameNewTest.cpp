// The main frame's New command reaches the tree's new-item command whichever
// pane is active and whether or not the tree is shown.

#include <QKeyEvent>
#include <QSettings>
#include <QToolBar>

#include "EditingFixture.h"
#include "frame/CMainFrame.h"
#include "support/WindowActivation.h"

namespace {

using namespace editingtest;

// Each case loads a one-item document into a real main frame, makes one pane active, may hide the
// tree, and then fires action 57600 by one of three routes. The dialog answer has to be queued
// before the trigger, because the command asks for it while it runs. The result is read from the
// dialog count, the tree and the file on disk, so a route that gets only part of the way still
// fails. The last test uses the same fixture without a parameter and therefore must not call
// GetParam.
enum class Route { Action, ToolbarButton, Shortcut };

struct FrameCase {
    const char* name;
    frame::Pane active;
    bool hideTree;
    Route route;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class FrameNew : public ::testing::TestWithParam<FrameCase> {
protected:
    void SetUp() override {
        treedoc::SetProgramDirectory(dir.Path());
        dir.Write("fav/links.xml",
                  FavDoc("<TreeNode Title=\"First\" Href=\"http://first.example/\"/>"));
        mainFrame = std::make_unique<frame::CMainFrame>(ui, settings);
        mainFrame->resize(900, 600);
        mainFrame->show();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use
        // topLevelItem(0) without checking it first.
        ASSERT_TRUE(mainFrame->LeftView()->LoadTreeDocument(dir.File("fav/links.xml"), nullptr));
    }
    // Destroys the frame while ui, settings and dir, which are declared before it, still exist.
    void TearDown() override { mainFrame.reset(); }

    // A failed ASSERT in here leaves only this function; the caller goes on and reports its own
    // failures as well.
    void Trigger(Route route) {
        QAction* action = mainFrame->Action(57600);
        ASSERT_NE(action, nullptr);
        switch (route) {
            case Route::Action:
                action->trigger();
                break;
            case Route::ToolbarButton: {
                // value(0) gives a null pointer for an empty toolbar, so the next check fails
                // instead of reading out of range.
                QAction* first = mainFrame->MainToolBar()->actions().value(0);
                ASSERT_EQ(first, action) << "toolbar button 0 is New";
                first->trigger();
                break;
            }
            case Route::Shortcut: {
                ASSERT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
                ASSERT_TRUE(testsupport::ActivateWindow(mainFrame.get()));
                QWidget* target =
                    QApplication::focusWidget() ? QApplication::focusWidget() : mainFrame.get();
                // Follows the order Qt uses for a real key press: the focus widget first sees
                // ShortcutOverride and may claim the key, then gets the KeyPress.
                QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_N, Qt::ControlModifier);
                QApplication::sendEvent(target, &press);
                QKeyEvent key(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier);
                QApplication::sendEvent(target, &key);
                break;
            }
        }
        QApplication::processEvents();
    }

    testsupport::TempDir dir;
    testsupport::RecordingModalUi ui;
    QSettings settings{QString::fromStdString(dir.File("settings.ini")), QSettings::IniFormat};
    std::unique_ptr<frame::CMainFrame> mainFrame;
};

TEST_P(FrameNew, RunsTheTreesNewItemCommand) {
    const FrameCase& c = GetParam();
    CLeftView* tree = mainFrame->LeftView();
    // The command works on the tree's current item, so it is set even when the browser pane is the
    // active one.
    tree->setCurrentItem(tree->topLevelItem(0));
    mainFrame->ActivatePane(c.active);
    if (c.hideTree) {
        mainFrame->OnNavigationBar();
        ASSERT_FALSE(mainFrame->NavigationBarShown());
    }
    ui.dialogAnswers.push_back(Fill(Typed{.title = "From the frame"}));
    Trigger(c.route);
    EXPECT_EQ(ui.dialogRuns, 1);
    EXPECT_TRUE(ui.boxes.empty());
    // One item was loaded and one added. The new one goes before the selected First, so it is
    // found at index 0 here and as the first child in the file.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "From the frame");
    dom::Document saved = dom::Document::Create();
    ASSERT_TRUE(saved.Load(dir.File("fav/links.xml")));
    EXPECT_EQ(saved.DocumentElement().FirstChild().GetAttribute("Title"), "From the frame");
}

INSTANTIATE_TEST_SUITE_P(
    Routes, FrameNew,
    ::testing::Values(FrameCase{"TreeActive", frame::Pane::Tree, false, Route::Action},
                      FrameCase{"BrowserActive", frame::Pane::Browser, false, Route::Action},
                      FrameCase{"TreeHidden", frame::Pane::Browser, true, Route::Action},
                      FrameCase{"ToolbarButton", frame::Pane::Browser, false, Route::ToolbarButton},
                      FrameCase{"CtrlN", frame::Pane::Browser, false, Route::Shortcut}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameNew, WithNothingSelectedSaysTheCategoryIsInvalid) {
    mainFrame->LeftView()->setCurrentItem(nullptr);
    mainFrame->ActivatePane(frame::Pane::Browser);
    Trigger(Route::Action);
    EXPECT_EQ(ui.dialogRuns, 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, QString::fromUtf8("您当前选择的是一个无效类别，请重新选择!"));
}

}  // namespace
