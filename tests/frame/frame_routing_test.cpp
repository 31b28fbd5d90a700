// Which pane a command reaches: the active pane (the one last clicked in,
// or moved to with F6 / Shift+F6). Browser-only commands are disabled while
// the tree is active; refresh goes to the active pane; save goes to the
// document while the tree is active.

#include <QComboBox>
#include <QKeyEvent>
#include <QTreeWidgetItem>

#include "FrameFixture.h"
#include "treeview/CLeftView.h"

namespace {

using namespace frametest;
using frame::Pane;
using testsupport::LoadAndWait;
using testsupport::Pump;
using testsupport::Record;
using testsupport::WaitUntil;

// Builds a new frame for each test, so the active pane, the tree and the page one test leaves
// behind never reach the next.
class FrameRouting : public FrameTest {
protected:
    void SetUp() override { MakeFrame(); }
};

// Crosses one table of command ids with the panes: every row is checked once per activation, so a
// row such as {57643, false, true} must read disabled, enabled, disabled.
TEST_F(FrameRouting, CommandsAreEnabledAsTheActivePaneHandlesThem) {
    struct Case {
        int id;
        bool withTree;
        bool withBrowser;  // no selection in the page, no field to paste into
    };
    const Case cases[] = {
        // the browser's own
        {57643, false, true}, {57644, false, true}, {57635, false, false}, {57634, false, false},
        {57637, false, false}, {57642, false, true}, {57636, false, true},  {32801, false, true},
        {32802, false, true}, {32803, false, true}, {32804, false, true},  {32805, false, true},
        {32807, false, true}, {57607, false, true}, {57606, false, true},  {32821, false, true},
        // the frame's, the application's, and those both panes handle
        {1, true, true},      {57600, true, true},  {57601, true, true},   {57603, true, true},
        {57665, true, true},  {32795, true, true},  {59392, true, true},   {59393, true, true},
        {32794, true, true},  {32789, true, true},  {32796, true, true},   {32792, true, true},
        {32824, true, true},  {57664, true, true},   {32830, true, true},   {32831, true, true},
        // stop, while no page loads (it is enabled while one does)
        {32793, false, false},
    };
    // The tree comes round a second time to show that commands the browser enabled are disabled
    // again, not just that they start out disabled.
    for (Pane pane : {Pane::Tree, Pane::Browser, Pane::Tree}) {
        mainFrame->ActivatePane(pane);
        EXPECT_EQ(mainFrame->ActivePane(), pane);
        for (const Case& c : cases) {
            // The expected column is picked by the pane. A mismatch does not end the loop, so the
            // message has to carry both the id and the pane.
            EXPECT_EQ(Action(c.id)->isEnabled(), pane == Pane::Tree ? c.withTree : c.withBrowser)
                << c.id << (pane == Pane::Tree ? " with the tree active" : " with the browser active");
        }
    }
}

TEST_F(FrameRouting, ClickingOrF6MakesAPaneActive) {
    mainFrame->LeftView()->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(mainFrame->ActivePane(), Pane::Tree);
    // The change to the browser is waited for, while the tree's is read at once. It is an ASSERT
    // because the checks below start from an active browser.
    Browser()->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(WaitUntil([&] { return mainFrame->ActivePane() == Pane::Browser; }, 5000));
    EXPECT_TRUE(Action(57642)->isEnabled());

    // The address box is not a pane: the active pane stays.
    mainFrame->AddressBox()->setFocus(Qt::MouseFocusReason);
    // The active pane is remembered, not read from the current focus: here the focus is in neither
    // pane and the browser still counts as active.
    EXPECT_EQ(mainFrame->ActivePane(), Pane::Browser);

    // With two panes, either direction leads to the other one. Starting from the browser, the
    // three triggers give tree, browser, tree.
    Action(57680)->trigger();  // F6
    EXPECT_EQ(mainFrame->ActivePane(), Pane::Tree);
    // The focus has to move along with the active pane; the key presses further down are sent to
    // whichever widget has it.
    EXPECT_TRUE(mainFrame->LeftView()->hasFocus());
    Action(57681)->trigger();  // Shift+F6
    EXPECT_EQ(mainFrame->ActivePane(), Pane::Browser);
    Action(57680)->trigger();
    EXPECT_EQ(mainFrame->ActivePane(), Pane::Tree);
    EXPECT_FALSE(Action(57642)->isEnabled());

    // The keys themselves, pressed in the tree.
    auto press = [&](Qt::KeyboardModifiers modifiers) {
        // Looked up on every press, because the press before it moved the focus to the other pane.
        // A failed ASSERT here leaves only the lambda, and the test goes on.
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        // Qt offers a real key as a ShortcutOverride before it delivers the KeyPress, so both are
        // sent in that order. The KeyPress follows whether or not the first was accepted.
        QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_F6, modifiers);
        QApplication::sendEvent(target, &shortcut);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_F6, modifiers);
        QApplication::sendEvent(target, &key);
        QApplication::processEvents();
    };
    press(Qt::NoModifier);
    EXPECT_EQ(mainFrame->ActivePane(), Pane::Browser);
    press(Qt::ShiftModifier);
    EXPECT_EQ(mainFrame->ActivePane(), Pane::Tree);
}

TEST_F(FrameRouting, CutAndCopyFollowTheSelectionInThePage) {
    const std::string page = dir.Write("p.html", "<html><body><p>some text to select</p></body></html>");
    // The returned address is compared so that a failed load stops the test here, instead of
    // showing up later as a page with nothing to select.
    ASSERT_EQ(LoadAndWait(*Browser(), Q(page)), QUrl::fromLocalFile(Q(page)).toString());
    mainFrame->ActivatePane(Pane::Browser);
    EXPECT_FALSE(Action(57634)->isEnabled());
    Action(57642)->trigger();  // select all
    // The page reports its selection some time after the command, so the enabled state is polled.
    EXPECT_TRUE(WaitUntil([&] { return Action(57634)->isEnabled(); }));
    // Read only after copy has become enabled, when the selection is known to have arrived; before
    // that, a disabled cut would prove nothing.
    EXPECT_FALSE(Action(57635)->isEnabled()) << "nothing on the page can be cut";
    mainFrame->ActivatePane(Pane::Tree);
    // Nothing has cleared the selection in the page, so it is the change of pane that disables
    // copy.
    EXPECT_FALSE(Action(57634)->isEnabled());
}

TEST_F(FrameRouting, RefreshGoesToTheActivePane) {
    // A tree whose item takes its children from a document of its own.
    dir.Write("fav/branch.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree Type=\"fav\">"
              "<TreeNode Title=\"one\" Href=\"http://127.0.0.1:9/1\"/></Tree>");
    const std::string index = dir.Write(
        "index.xml",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree>"
        "<TreeNode Title=\"Branch\" NodeSrc=\"/fav/branch.xml\"/></Tree>");
    CLeftView* tree = mainFrame->LeftView();
    ASSERT_TRUE(tree->LoadTreeDocument(index, nullptr));
    QTreeWidgetItem* branch = tree->topLevelItem(0);
    tree->ExpandItem(branch);
    ASSERT_TRUE(WaitUntil([&] { return branch->childCount() == 1 && branch->child(0)->text(0) == "one"; }));
    tree->setCurrentItem(branch);

    const std::string page = dir.Write("p.html", "<html><head><title>Page</title></head><body>p</body></html>");
    auto completed = Record(Browser(), &browser::CQuorinView::documentCompleted);
    Browser()->Navigate2(Q(page));
    ASSERT_TRUE(WaitUntil([&] { return completed->size() == 1; }));

    // A refresh of the branch builds its items again from the document; a mark
    // on the item shown now tells whether that happened. (Changing the file
    // would not do: the window reloads a document another program changed.)
    const int kMark = Qt::UserRole + 77;
    branch->child(0)->setData(0, kMark, true);
    auto marked = [&] {
        return branch->childCount() == 1 && branch->child(0)->data(0, kMark).toBool();
    };

    mainFrame->ActivatePane(Pane::Browser);
    Action(32792)->trigger();
    ASSERT_TRUE(WaitUntil([&] { return completed->size() == 2; })) << "the page was not reloaded";
    EXPECT_TRUE(marked()) << "the tree was refreshed with the browser active";

    mainFrame->ActivatePane(Pane::Tree);
    tree->setCurrentItem(branch);
    Action(32792)->trigger();
    EXPECT_TRUE(WaitUntil([&] {
        return branch->childCount() == 1 && branch->child(0)->text(0) == "one" && !marked();
    }));
    Pump(200);
    EXPECT_EQ(completed->size(), 2) << "the page was reloaded with the tree active";
}

TEST_F(FrameRouting, SaveGoesToTheDocumentWithTheTreeActiveAndToThePageOtherwise) {
    const std::string page = dir.Write("p.html", "<html><body>saved page text</body></html>");
    ASSERT_EQ(LoadAndWait(*Browser(), Q(page)), QUrl::fromLocalFile(Q(page)).toString());
    // Both outcomes are watched through the whole test, so each save is shown to reach its own
    // target and to leave the other alone.
    int documentSaves = 0;
    QObject::connect(mainFrame.get(), &frame::CMainFrame::documentSaveRequested,
                     [&] { ++documentSaves; });
    auto saved = Record(Browser(), &browser::CQuorinView::pageSaved);

    mainFrame->ActivatePane(Pane::Tree);
    Action(57603)->trigger();
    EXPECT_EQ(documentSaves, 1);
    Pump(100);
    EXPECT_TRUE(saved->isEmpty());

    const std::string target = dir.File("copy.html");
    // Queued before the command runs, so the file name is there when the page save asks for one.
    ui.fileAnswers.push_back(Q(target));
    mainFrame->ActivatePane(Pane::Browser);
    Action(57603)->trigger();
    EXPECT_EQ(documentSaves, 1);
    // The file is read only after the save is reported, as it may be missing or incomplete until
    // then.
    ASSERT_TRUE(WaitUntil([&] { return !saved->isEmpty(); }));
    EXPECT_NE(testsupport::ReadFile(target).find("saved page text"), std::string::npos);
}

// Ctrl+key pressed in `target`: a key press sent by hand goes to the
// window's shortcuts first, as one from the keyboard does.
void PressInWindow(QWidget* target, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier);
    QApplication::sendEvent(target, &release);
}

// With the tree active, the 编辑 menu's cut, copy, paste and undo are the
// tree's: enabled as the selection allows, and reached by their keys too.
TEST_F(FrameRouting, EditCommandsWorkOnTheTreeWhileItIsActive) {
    dir.Write("fav/a.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree Type=\"fav\">"
              "<TreeNode Title=\"F\"><TreeNode Title=\"x\" Href=\"http://x/\"/>"
              "<TreeNode Title=\"y\" Href=\"http://y/\"/></TreeNode></Tree>");
    CLeftView* tree = mainFrame->LeftView();
    ASSERT_TRUE(tree->LoadTreeDocument(dir.File("fav/a.xml"), nullptr));
    QTreeWidgetItem* folder = tree->topLevelItem(0);
    tree->ExpandItem(folder);
    ASSERT_EQ(folder->childCount(), 2);
    mainFrame->ActivatePane(Pane::Tree);
    for (int id : {57635, 57634, 57637, 57643}) EXPECT_FALSE(Action(id)->isEnabled()) << id;

    tree->setCurrentItem(folder->child(1));
    EXPECT_TRUE(Action(57634)->isEnabled());
    EXPECT_TRUE(Action(57635)->isEnabled());
    EXPECT_FALSE(Action(57637)->isEnabled()) << "nothing copied yet";
    // Ctrl+X in the tree, through the window's shortcuts: y is marked to move.
    tree->setFocus();
    PressInWindow(tree, Qt::Key_X);
    EXPECT_TRUE(tree->CutPending());
    tree->clearSelection();
    EXPECT_FALSE(Action(57637)->isEnabled()) << "nowhere to paste";

    // Pasted onto x: y goes before it.
    tree->setCurrentItem(folder->child(0));
    ASSERT_TRUE(Action(57637)->isEnabled());
    Action(57637)->trigger();
    ASSERT_EQ(folder->childCount(), 2);
    EXPECT_EQ(folder->child(0)->text(0), QStringLiteral("y"));
    EXPECT_TRUE(Action(57643)->isEnabled()) << "the move can be taken back";
    PressInWindow(tree, Qt::Key_Z);
    EXPECT_EQ(folder->child(0)->text(0), QStringLiteral("x"));
    EXPECT_FALSE(Action(57643)->isEnabled());

    // The browser's own again once it is active.
    mainFrame->ActivatePane(Pane::Browser);
    EXPECT_FALSE(Action(57634)->isEnabled());
}

}  // namespace
