// The keys people expect, pressed in the real window: the browser pane's
// reload, stop, history, find, address box and text sizes, and the tree's
// open, properties and delete.

#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolBar>
#include <QWebEngineFindTextResult>
#include <functional>

#include "FrameFixture.h"
#include "support/LocalHttpServer.h"
#include "support/ReplyGate.h"
#include "support/WindowActivation.h"
#include "treeview/CLeftView.h"

namespace {

using namespace frametest;
using testsupport::Pump;
using testsupport::WaitUntil;

// Key and mouse events are built by hand and sent to the widgets of a live main frame, whose
// browser pane loads pages from a local HTTP server. The fixture writes the tree's documents into
// a temporary data folder, makes it the working directory and then builds the frame. Two of the
// tests walk a table of rows: the frame is brought to a known state, the event is sent, and a
// condition is polled until it holds or time runs out. The rows of a table share one frame, so
// state left by one row is reset before the next. The last test sends keys that must change
// nothing.
enum class Where { Browser, Tree };

// Presses and releases a key in the widget that has the focus, as the
// keyboard does (shortcuts first, then the widget).
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* target = QApplication::focusWidget();
    // A fatal assertion leaves Press alone, not the test that called it; the caller goes on to its
    // own checks.
    ASSERT_NE(target, nullptr) << "nothing has the focus";
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    // The press may have moved the focus, as Ctrl+L does from the page to the address box, so the
    // release goes to whichever widget has it now, as a real key's release would.
    if (QWidget* now = QApplication::focusWidget()) QApplication::sendEvent(now, &release);
}

// Looks through the whole tree, at every depth, for the exact caption and takes the first hit.
// Null means there is no such item, which the Delete row uses as its sign of success.
QTreeWidgetItem* FindItem(QTreeWidget* tree, const QString& caption) {
    const QList<QTreeWidgetItem*> found =
        tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

class Keys : public FrameTest {
protected:
    void SetUp() override {
        // The body holds "apple" three times, and the find rows count on it: from match 2 there
        // must be a match 3 for F3 and a match 1 for Shift+F3.
        const std::string page =
            "<html><head><title>%s</title></head><body>apple pie, apple tart, "
            "apple cake</body></html>";
        for (const char* name : {"one", "two", "three"}) {
            // A fresh copy for each name, because the replacement below uses up the %s.
            std::string body = page;
            body.replace(body.find("%s"), 2, name);
            server.Route(std::string("/") + name, {200, "text/html", body});
        }
        // Answers only when the test is over: a page that never comes.
        server.Handler("/held", [this](const testsupport::Request&) {
            // Holds the reply back until TearDown opens the gate, so the Escape row has a load
            // that is still under way when the key comes.
            held.Wait();
            return testsupport::Reply{200, "text/html", "late"};
        });
        // Each top item serves different rows: 站点 holds the page that Enter and F2 work on, 收藏
        // takes its items from a second document for the Delete row, and 别处 holds an item that
        // Delete must leave alone.
        dir.Write("index.xml",
                  "<?xml version=\"1.0\"?>\n<Tree>\n"
                  "  <TreeNode Title=\"站点\"><TreeNode Title=\"第一页\" Href=\"" +
                      server.Url("/one") +
                      "\"/></TreeNode>\n"
                      "  <TreeNode Title=\"收藏\" NodeSrc=\"/fav/mine.xml\"/>\n"
                      "  <TreeNode Title=\"别处\"><TreeNode Title=\"别的页\" Href=\"" +
                      server.Url("/other") + "\"/></TreeNode>\n</Tree>\n");
        // Two items, so that the Delete row can show that one goes and its neighbour stays in the
        // file. Their addresses are not opened by the tests here.
        dir.Write("fav/mine.xml",
                  "<?xml version=\"1.0\"?>\n<Tree Type=\"fav\">\n"
                  "  <TreeNode Title=\"可删\" Href=\"http://127.0.0.1:9/a\"/>\n"
                  "  <TreeNode Title=\"留下\" Href=\"http://127.0.0.1:9/b\"/>\n</Tree>\n");
        dir.Write("fav/hot.xml", "<?xml version=\"1.0\"?><Tree Type=\"hot\"/>");
        // The program works in its data folder, where "index.xml" is found.
        m_oldCwd = QDir::currentPath();
        // Set before the frame is made and the tree reads its data. The working directory belongs
        // to the whole process, so TearDown puts the old one back for the tests that follow.
        QDir::setCurrent(Q(dir.Path()));
        MakeFrame();
        mainFrame->LeftView()->OnInitialUpdate();
    }

    // Loads a page of the local server and returns with the focus in it. Its assertions end this
    // function only, so a caller that must stop after a failed load has to ask for the failure
    // itself.
    void ShowInBrowser(const std::string& path) {
        // Shown and reported: a late report of an earlier load does not count.
        const QString url = Q(server.Url(path));
        // Connected before the navigation starts, so that a quick load cannot report before anyone
        // listens. Each call has a record of its own.
        auto completed = testsupport::Record(Browser(), &browser::CQuorinView::documentCompleted);
        Browser()->Navigate2(url);
        ASSERT_TRUE(WaitUntil([&] {
            // The four parts can come true at different moments: the report, the view's address,
            // the end of loading and the frame's own idea of the address. A key sent before they
            // agree could act on the page before.
            return completed->contains(url) && Browser()->url() == QUrl(url) &&
                   !mainFrame->PageLoading() && mainFrame->CurrentAddress() == url;
        }));
        FocusBrowser();
    }

    // The window active again (a find box may have had it) and the page focused.
    void FocusBrowser() {
        ASSERT_TRUE(testsupport::ActivateWindow(mainFrame.get()));
        Browser()->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(WaitUntil([&] {
            // The engine may give the focus to a child widget of the view, so a descendant of the
            // view counts as well as the view itself.
            QWidget* f = QApplication::focusWidget();
            return f && (f == Browser() || Browser()->isAncestorOf(f));
        }));
    }

    // The address box focused with `typed` in it and nothing selected.
    void FocusAddressBoxTyping(const char* typed) {
        ASSERT_TRUE(testsupport::ActivateWindow(mainFrame.get()));
        QLineEdit* edit = mainFrame->AddressBox()->lineEdit();
        edit->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(WaitUntil([&] { return edit->hasFocus(); }));
        // An empty string leaves the text in the box as it is and just moves the focus there.
        if (*typed) edit->setText(QString::fromUtf8(typed));
        // With nothing selected beforehand, a selection found later must come from the key under
        // test.
        edit->deselect();
    }

    void SelectInTree(const QString& caption) {
        CLeftView* tree = mainFrame->LeftView();
        QTreeWidgetItem* item = FindItem(tree, caption);
        ASSERT_NE(item, nullptr) << caption.toStdString();
        // Current and selected are separate states in a Qt item view. Both are set, so the item is
        // the tree's target whichever of the two a command goes by.
        tree->setCurrentItem(item);
        item->setSelected(true);
        ASSERT_TRUE(testsupport::ActivateWindow(mainFrame.get()));
        tree->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(WaitUntil([&] { return tree->hasFocus(); }));
    }

    // The active match of every search the page finishes that found
    // something, in order (clearing the highlight finishes one too).
    std::shared_ptr<std::vector<int>> WatchFindResults() {
        // The lambda shares ownership of the list, so a connection from an earlier row keeps
        // filling its own list and cannot touch the list of a later row.
        auto active = std::make_shared<std::vector<int>>();
        QObject::connect(Browser()->page(), &QWebEnginePage::findTextFinished, Browser(),
                         [active](const QWebEngineFindTextResult& r) {
                             // Matches are numbered from 1. Results with no match are dropped, so
                             // that a cleared highlight does not add an entry and upset the counts
                             // the find rows wait for.
                             if (r.numberOfMatches() > 0) active->push_back(r.activeMatch());
                         });
        return active;
    }

    void TearDown() override {
        // Opened first, so the handler of /held is no longer waiting when the frame is taken down.
        held.Open();
        FrameTest::TearDown();
        // Comes after the base class has finished, so the data folder stays the working directory
        // while the frame is being taken down.
        QDir::setCurrent(m_oldCwd);
    }

    testsupport::LocalHttpServer server;
    testsupport::ReplyGate held;  // after the server: opened before it stops
    QString m_oldCwd;
};

TEST_F(Keys, EachKeyDoesWhatItsRowSays) {
    struct Row {
        const char* name;
        Where where;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // Returns nothing because the assertions inside need a void function. The condition after
        // it is polled and may run many times, so it has to be free of side effects.
        std::function<void()> before;
        std::function<bool()> happened;
    };
    // Shared by the rows through references: a row's setup stores the count and its condition
    // compares with it. The F2 row keeps the number of dialogs in it instead of requests.
    size_t requestsBefore = 0;
    std::shared_ptr<std::vector<int>> found;
    CLeftView* tree = mainFrame->LeftView();
    auto reloadRow = [&](const char* name, Qt::Key key, Qt::KeyboardModifiers mods) {
        return Row{name,
                   Where::Browser,
                   key,
                   mods,
                   [&] {
                       ShowInBrowser("/one");
                       // Counted after the page is shown, so the load made by the setup cannot
                       // pass for the reload.
                       requestsBefore = server.RequestCount("/one");
                   },
                   [&] { return server.RequestCount("/one") > requestsBefore; }};
    };
    // The inner lambdas run long after this helper has returned. Its parameters `from` and `to`
    // are therefore copied into them, while what they take by reference are locals of the test,
    // which live on.
    auto zoomRow = [&](const char* name, Qt::Key key, qreal from, qreal to) {
        return Row{name,
                   Where::Browser,
                   key,
                   Qt::ControlModifier,
                   [&, from] {
                       ShowInBrowser("/one");
                       Browser()->setZoomFactor(from);
                   },
                   [&, to] { return qFuzzyCompare(Browser()->zoomFactor(), to); }};
    };
    auto addressRow = [&](const char* name, Qt::Key key, Qt::KeyboardModifiers mods) {
        return Row{name,
                   Where::Browser,
                   key,
                   mods,
                   [&] { ShowInBrowser("/one"); },
                   [&] {
                       QLineEdit* edit = mainFrame->AddressBox()->lineEdit();
                       // Without the check for empty text, an empty box would pass, since its
                       // selection and its text are then equal.
                       return edit->hasFocus() && !edit->text().isEmpty() &&
                              edit->selectedText() == edit->text();
                   }};
    };
    // Two searches bring the active match to 2 before the key is pressed, so both directions have
    // somewhere to go. F3 makes the list 1, 2, 3 and Shift+F3 makes it 1, 2, 1.
    auto findRow = [&](const char* name, Qt::KeyboardModifiers mods, int expectedActive) {
        return Row{
            name,
            Where::Browser,
            Qt::Key_F3,
            mods,
            [&] {
                ShowInBrowser("/one");
                Browser()->OnEditFind();
                Browser()->FindDialog()->TextBox()->setText(QStringLiteral("apple"));
                // Watched from here on, after the text is in the box; the two searches below must
                // then account for exactly two entries.
                found = WatchFindResults();
                Browser()->FindDialog()->FindNext();
                // Each search is waited for before the next begins, so that one entry in the list
                // stands for one search.
                ASSERT_TRUE(WaitUntil([&] { return found->size() == 1; }));
                ASSERT_EQ(found->back(), 1);
                Browser()->FindDialog()->FindNext();
                ASSERT_TRUE(WaitUntil([&] { return found->size() == 2; }));
                ASSERT_EQ(found->back(), 2);
                // The search was driven from the find box; the key has to arrive in the page.
                FocusBrowser();
            },
            [&, expectedActive] { return found->size() == 3 && found->back() == expectedActive; }};
    };
    // The rows are built here but their lambdas run later, in the loop below, in this order and in
    // the same frame.
    const Row rows[] = {
        reloadRow("F5 reloads", Qt::Key_F5, Qt::NoModifier),
        reloadRow("Ctrl+R reloads", Qt::Key_R, Qt::ControlModifier),
        {"Escape stops a page that does not come, and the address box shows the page shown",
         Where::Browser, Qt::Key_Escape, Qt::NoModifier,
         [&] {
             ShowInBrowser("/one");
             // The address goes in by way of the box, so the box shows /held while the page on
             // view is still /one. That difference is what Escape has to undo.
             mainFrame->AddressBox()->setEditText(Q(server.Url("/held")));
             Action(1)->trigger();
             // Waits for both signs, the request at the server and the frame's loading state, so
             // that Escape comes while there is a load to stop.
             ASSERT_TRUE(WaitUntil(
                 [&] { return server.RequestCount("/held") >= 1 && mainFrame->PageLoading(); }));
             FocusBrowser();
         },
         [&] {
             return !mainFrame->PageLoading() &&
                    mainFrame->AddressBox()->currentText() == Q(server.Url("/one")) &&
                    mainFrame->CurrentAddress() == Q(server.Url("/one"));
         }},
        {"Alt+Left goes back", Where::Browser, Qt::Key_Left, Qt::AltModifier,
         [&] {
             ShowInBrowser("/one");
             ShowInBrowser("/two");
         },
         [&] { return Browser()->url() == QUrl(Q(server.Url("/one"))); }},
        {"Alt+Right goes forward", Where::Browser, Qt::Key_Right, Qt::AltModifier,
         [&] {
             ShowInBrowser("/one");
             ShowInBrowser("/two");
             // Going back from /two leaves /two ahead in the history, which gives Alt+Right a page
             // to go to.
             Browser()->GoBack();
             ASSERT_TRUE(WaitUntil([&] {
                 return Browser()->url() == QUrl(Q(server.Url("/one"))) &&
                        !mainFrame->PageLoading();
             }));
             FocusBrowser();
         },
         [&] { return Browser()->url() == QUrl(Q(server.Url("/two"))); }},
        {"Ctrl+F opens find", Where::Browser, Qt::Key_F, Qt::ControlModifier,
         [&] { ShowInBrowser("/one"); },
         [&] { return Browser()->FindDialog() && Browser()->FindDialog()->isVisible(); }},
        findRow("F3 finds the next match", Qt::NoModifier, 3),
        findRow("Shift+F3 finds the previous match", Qt::ShiftModifier, 1),
        addressRow("Ctrl+L puts the focus in the address box, all selected", Qt::Key_L,
                   Qt::ControlModifier),
        addressRow("Alt+D puts the focus in the address box, all selected", Qt::Key_D,
                   Qt::AltModifier),
        // After Enter the focus stays in the address box; the keys still work there.
        {"Ctrl+L in the address box selects what was typed, to type over it", Where::Browser,
         Qt::Key_L, Qt::ControlModifier,
         [&] {
             ShowInBrowser("/one");
             FocusAddressBoxTyping("127.0.0.1/typed");
         },
         [&] {
             QLineEdit* edit = mainFrame->AddressBox()->lineEdit();
             return edit->hasFocus() && edit->selectedText() == QStringLiteral("127.0.0.1/typed");
         }},
        {"Ctrl+L in the tree goes to the address box, so what is typed next is an address",
         Where::Tree, Qt::Key_L, Qt::ControlModifier,
         [&] {
             ShowInBrowser("/one");
             SelectInTree(QStringLiteral("站点"));
         },
         [&] {
             QLineEdit* edit = mainFrame->AddressBox()->lineEdit();
             return edit->hasFocus() && !edit->text().isEmpty() &&
                    edit->selectedText() == edit->text();
         }},
        {"Ctrl+F in the address box opens find", Where::Browser, Qt::Key_F, Qt::ControlModifier,
         [&] {
             ShowInBrowser("/one");
             FocusAddressBoxTyping("");
         },
         [&] { return Browser()->FindDialog() && Browser()->FindDialog()->isVisible(); }},
        zoomRow("Ctrl+plus: one size larger", Qt::Key_Plus, 1.0, 1.25),
        zoomRow("Ctrl+= is Ctrl+plus", Qt::Key_Equal, 1.25, 1.5),
        zoomRow("Ctrl+plus at the largest stays", Qt::Key_Plus, 1.5, 1.5),
        zoomRow("Ctrl+minus: one size smaller", Qt::Key_Minus, 1.0, 0.875),
        zoomRow("Ctrl+0: the normal size", Qt::Key_0, 0.75, 1.0),
        {"Enter opens the item as a click does", Where::Tree, Qt::Key_Return, Qt::NoModifier,
         [&] {
             ShowInBrowser("/two");  // the item's page is not the one shown
             requestsBefore = server.RequestCount("/one");
             SelectInTree(QStringLiteral("第一页"));
         },
         [&] {
             // The request shows that the page was really fetched; the address shows that the
             // frame took it as its current page.
             return server.RequestCount("/one") > requestsBefore &&
                    mainFrame->CurrentAddress() == Q(server.Url("/one"));
         }},
        {"F2 opens the properties", Where::Tree, Qt::Key_F2, Qt::NoModifier,
         [&] {
             requestsBefore = static_cast<size_t>(ui.dialogRuns);
             SelectInTree(QStringLiteral("第一页"));
         },
         [&] { return static_cast<size_t>(ui.dialogRuns) == requestsBefore + 1; }},
        {"Delete deletes an item of an editable document", Where::Tree, Qt::Key_Delete,
         Qt::NoModifier,
         [&] {
             // The item comes from fav/mine.xml, which 收藏 names as its source, so that node is
             // opened before the item is looked up.
             tree->expandItem(FindItem(tree, QStringLiteral("收藏")));
             SelectInTree(QStringLiteral("可删"));
         },
         [&] {
             // The item must be gone from the tree and from the file, and its neighbour must still
             // be in the file. The last part tells a deletion from a document that was emptied or
             // not written out properly.
             return !FindItem(tree, QStringLiteral("可删")) &&
                    dir.Read("fav/mine.xml").find("可删") == std::string::npos &&
                    dir.Read("fav/mine.xml").find("留下") != std::string::npos;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.before();
        // An assertion that fails inside the setup just leaves the lambda. The test stops here,
        // because pressing the key in an unknown state would say nothing about it.
        if (::testing::Test::HasFatalFailure()) return;
        Press(row.key, row.modifiers);
        EXPECT_TRUE(WaitUntil(row.happened, 10000));
        // Let a load the key started end before the next row begins.
        EXPECT_TRUE(WaitUntil([&] { return !mainFrame->PageLoading(); }));
        // The Ctrl+F rows take a visible find box as success, so none may be left open from the
        // row before. The pointer is null until find is first used.
        if (Browser()->FindDialog()) Browser()->FindDialog()->hide();
        // The zoom factor belongs to the view and would carry over into the next row.
        Browser()->setZoomFactor(1.0);
    }
}

// The mouse's back and forward buttons go exactly one page, wherever the
// pointer is in the window: the page answers them itself, the frame answers
// them over the tree and the bars, and nobody answers twice.
TEST_F(Keys, MouseHistoryButtonsGoOnePageAnywhereInTheWindow) {
    CLeftView* tree = mainFrame->LeftView();
    struct Row {
        const char* name;
        // A function, not a pointer, so that the widget is asked for at the moment of the click,
        // after the row's pages have loaded.
        std::function<QWidget*()> target;
        QPoint at;
        Qt::MouseButton button;
        const char* expected;
    };
    // In the coordinates of the viewport, which is also the widget the event is sent to.
    const QPoint firstRow = tree->visualItemRect(tree->topLevelItem(0)).center();
    const Row rows[] = {
        {"back over a row of the tree", [&] { return tree->viewport(); }, firstRow, Qt::BackButton,
         "/two"},
        {"forward over the toolbar", [&] { return mainFrame->MainToolBar(); }, QPoint(2, 2),
         Qt::ForwardButton, "/three"},
        {"back over the page", [&] { return Browser()->focusProxy(); }, QPoint(20, 20),
         Qt::BackButton, "/two"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ShowInBrowser("/one");
        ShowInBrowser("/two");
        ShowInBrowser("/three");
        // Forward needs a page ahead, so this row steps back to /two and must end at /three. The
        // back rows start at /three and must end at /two; a button answered twice would take them
        // to /one.
        if (row.button == Qt::ForwardButton) {
            Browser()->GoBack();
            ASSERT_TRUE(WaitUntil([&] {
                return Browser()->url() == QUrl(Q(server.Url("/two"))) && !mainFrame->PageLoading();
            }));
        }
        // Starts with no selection, so a row found selected at the end was selected by the button.
        tree->clearSelection();
        QWidget* target = row.target();
        ASSERT_NE(target, nullptr);
        const QPoint global = target->mapToGlobal(row.at);
        QMouseEvent press(QEvent::MouseButtonPress, row.at, global, row.button, row.button,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        // A press lists its own button among those held down; at the release nothing is held any
        // more, hence NoButton.
        QMouseEvent release(QEvent::MouseButtonRelease, row.at, global, row.button, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(target, &release);

        const QUrl expected(Q(server.Url(row.expected)));
        ASSERT_TRUE(WaitUntil(
            [&] { return Browser()->url() == expected && !mainFrame->PageLoading(); }, 10000));
        // A second answer to the same button would have started by the time
        // the page has run a script of ours.
        bool ran = false;
        Browser()->page()->runJavaScript(QStringLiteral("1"), [&](const QVariant&) { ran = true; });
        ASSERT_TRUE(WaitUntil([&] { return ran && !mainFrame->PageLoading(); }));
        EXPECT_EQ(Browser()->url(), expected);
        EXPECT_TRUE(tree->selectedItems().isEmpty()) << "the button selected a row";
    }
}

TEST_F(Keys, TreeKeysDoNothingWhereTheItemDoesNotAllowIt) {
    CLeftView* tree = mainFrame->LeftView();
    // Items of index.xml outside its first item are not editable: Delete leaves them.
    tree->expandItem(FindItem(tree, QStringLiteral("别处")));
    SelectInTree(QStringLiteral("别的页"));
    // The whole text is kept, so the comparison below notices a rewrite of the file even if the
    // item is still in it.
    const std::string index = dir.Read("index.xml");
    Press(Qt::Key_Delete, Qt::NoModifier);
    // There is no event to wait for when nothing is to happen, so the event loop runs for a while
    // to give a wrong reaction time to show.
    Pump(50);
    EXPECT_NE(FindItem(tree, QStringLiteral("别的页")), nullptr);
    EXPECT_EQ(dir.Read("index.xml"), index);
    EXPECT_TRUE(ui.boxes.empty());

    // With nothing selected, Enter, F2 and Delete do nothing.
    tree->clearSelection();
    const QUrl shown = Browser()->url();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_F2, Qt::Key_Delete}) Press(key, Qt::NoModifier);
    Pump(50);
    EXPECT_EQ(Browser()->url(), shown);
    EXPECT_EQ(ui.dialogRuns, 0);

    // The browser's keys are the browser's: F5 in the tree reloads no page.
    ShowInBrowser("/one");
    SelectInTree(QStringLiteral("第一页"));
    // The selected item's own address is /one, so F5 would raise this count whether it reloaded
    // the page or opened the item.
    const size_t before = server.RequestCount("/one");
    Press(Qt::Key_F5, Qt::NoModifier);
    Pump(100);
    EXPECT_EQ(server.RequestCount("/one"), before);
}

}  // namespace
