// The window's history: pages visited in the pane reach the 历史记录 window
// (search, 删除, 清除全部, open), the address box completes from history,
// favourites and typed addresses as one types, the back and forward
// buttons list their pages, the zoom shows in the status bar, and a damaged
// history file is rebuilt with a word in the status bar.

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "FrameFixture.h"
#include "browser/HistoryStore.h"
#include "frame/AddressCompletion.h"
#include "frame/CHistoryWindow.h"
#include "support/LocalHttpServer.h"
#include "treeview/CLeftView.h"

namespace {

using frametest::FrameTest;
using frametest::Q;
using testsupport::WaitUntil;

// Small titled pages from a local server are loaded in the browser pane, and the tests then check
// what the visits leave behind in the history store and in the parts of the window that read it.
// The fixture supplies the steps in between: loading a page until its visit is stored, typing key
// by key, and reading completion rows and menu entries. Tests that count or list visits first
// empty the store, while the one about a damaged file prepares that file before any frame exists.
// Loads are asynchronous and are waited for; list and completion changes are mostly read back at
// once.
std::string Page(const std::string& title) {
    return "<html><head><title>" + title + "</title></head><body>" + title + "</body></html>";
}

class FrameHistory : public FrameTest {
protected:
    // No frame is made here, because tests differ in the settings they need and one must write the
    // history file first.
    void SetUp() override {
        for (const char* name : {"one", "two", "three"}) {
            server.Route(std::string("/") + name, {200, "text/html", Page(name)});
        }
        // The title has a word the address lacks, so a match on "Sport res" can only come from the
        // title.
        server.Route("/sport", {200, "text/html", Page("Sport results")});
    }
    // The store is opened at a default path that does not depend on the test, so visits recorded
    // earlier could still be in it. The function has to return void for ASSERT_NE to compile.
    void MakeFrameWithCleanHistory(const std::string& settingsText = "") {
        MakeFrame(settingsText);
        ASSERT_NE(mainFrame->History(), nullptr);
        mainFrame->History()->ClearHistory();
    }
    // Opens `path` and waits until the page has loaded and its visit is in.
    void Visit(const std::string& path) {
        const QString url = Q(server.Url(path));
        auto completed = testsupport::Record(Browser(), &browser::CQuorinView::documentCompleted);
        Browser()->Navigate2(url);
        // Both conditions are needed: the completed load and the stored visit are separate events,
        // and a test that went on after the first could find the history still without the page.
        ASSERT_TRUE(WaitUntil([&] {
            return completed->contains(url) && !mainFrame->History()->Search(url).empty();
        })) << path;
    }
    // Sends key presses instead of calling setText, because QLineEdit emits textEdited, the signal
    // of user input, only for edits made this way. The key code can be 0, as the line edit inserts
    // the text carried by the event; that also covers Chinese characters.
    void Type(const QString& text) {
        QLineEdit* edit = mainFrame->AddressBox()->lineEdit();
        edit->setFocus();
        edit->clear();
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &press);
        }
    }
    QStringList CompletedAddresses() {
        QStringList list;
        for (const auto& row : mainFrame->AddressCompletion()->Rows()) list << row.address;
        return list;
    }
    QStringList MenuTexts(QMenu* menu) {
        // QMenu emits this just before it opens. Emitting it by hand lets a menu that is filled at
        // that moment get its entries without being shown.
        emit menu->aboutToShow();
        QStringList texts;
        for (QAction* a : menu->actions()) texts << a->text();
        return texts;
    }

    testsupport::LocalHttpServer server;
};

TEST_F(FrameHistory, TheHistoryWindowListsSearchesDeletesClearsAndOpens) {
    MakeFrameWithCleanHistory();
    Visit("/one");
    Visit("/sport");
    mainFrame->Action(frame::ID_VIEW_HISTORY)->trigger();
    frame::CHistoryWindow* window = mainFrame->HistoryWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("历史记录"));
    QTreeWidget* list = window->List();
    ASSERT_TRUE(WaitUntil([&] { return list->topLevelItemCount() == 2; }));
    EXPECT_EQ(list->topLevelItem(0)->text(1), Q(server.Url("/sport"))) << "newest first";
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Sport results"));

    // The list narrows as the text changes, with no wait: of the two pages only /sport matches.
    window->SearchBox()->setText(QStringLiteral("sport"));
    ASSERT_EQ(list->topLevelItemCount(), 1);
    list->topLevelItem(0)->setSelected(true);
    window->DeleteButton()->click();
    EXPECT_EQ(list->topLevelItemCount(), 0);
    // Clearing the search brings back the rest of the history, which shows that deleting removed
    // the selected row's page and not the other one.
    window->SearchBox()->clear();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(1), Q(server.Url("/one")));

    // Activating a row opens its page.
    Browser()->Navigate2(QStringLiteral("about:blank"));
    // Stands in for a double click or Enter on the row; the column number is not what decides the
    // page.
    emit list->itemActivated(list->topLevelItem(0), 0);
    ASSERT_TRUE(WaitUntil([&] { return Browser()->url() == QUrl(Q(server.Url("/one"))); }));

    window->ClearButton()->click();
    EXPECT_EQ(list->topLevelItemCount(), 0);
    // The store itself is checked too, since an empty list alone could come from the view being
    // cleared.
    EXPECT_EQ(mainFrame->History()->Count(), 0);
}

TEST_F(FrameHistory, TheAddressBoxCompletesFromHistoryFavouritesAndTypedAddresses) {
    dir.Write("index.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree Type=\"fav\">"
              "<TreeNode Title=\"豆瓣读书\" Href=\"https://book.douban.com/\"/>"
              "<TreeNode Title=\"本地\" Href=\"file:///tmp/book.html\"/></Tree>");
    dir.Write("fav/hot.xml", "<?xml version=\"1.0\"?><Tree Type=\"hot\"/>");
    const QString oldCwd = QDir::currentPath();
    // The working directory belongs to the whole process, so it is the test folder only while the
    // frame and its tree start, and is then put back for the tests that follow.
    QDir::setCurrent(Q(dir.Path()));
    MakeFrameWithCleanHistory("[TypedUrls]\nurl1=https://bookmarks.example/typed\n");
    mainFrame->LeftView()->OnInitialUpdate();
    QDir::setCurrent(oldCwd);
    browser::HistoryStore* history = mainFrame->History();
    // Visits are recorded directly, so no outside page has to load. Three visits to one page
    // against a single visit to the other give them different weight in the ranking.
    for (int i = 0; i < 3; ++i) {
        history->RecordVisit(QUrl(QStringLiteral("https://www.bookshop.example/")),
                             QStringLiteral("书店"));
    }
    history->RecordVisit(QUrl(QStringLiteral("https://news.example/books")),
                         QStringLiteral("Reading list"));

    struct Case {
        const char* name;
        QString typed;
        QStringList expected;
    };
    const Case cases[] = {
        {"address beginnings: favourites, typed, then history by rank",
         QStringLiteral("boo"),
         {QStringLiteral("https://book.douban.com/"),
          QStringLiteral("https://bookmarks.example/typed"),
          QStringLiteral("https://www.bookshop.example/"),
          QStringLiteral("https://news.example/books")}},
        {"a word of a favourite's title",
         QStringLiteral("读书"),
         {QStringLiteral("https://book.douban.com/")}},
        {"a word of a visited page's title",
         QStringLiteral("reading"),
         {QStringLiteral("https://news.example/books")}},
        {"nothing matches", QStringLiteral("zzz"), {}},
    };
    QCompleter* completer = mainFrame->AddressBox()->completer();
    ASSERT_NE(completer, nullptr);
    for (const Case& c : cases) {
        Type(c.typed);
        // The list offers addresses without completing inside the field, so the typed text stays
        // as it is.
        EXPECT_EQ(mainFrame->AddressBox()->currentText(), c.typed) << c.name;
        EXPECT_EQ(CompletedAddresses().join(u' ').toStdString(),
                  c.expected.join(u' ').toStdString())
            << c.name;
        // The last case follows ones that opened the list, so it also checks that the list closes
        // again when nothing matches.
        EXPECT_EQ(completer->popup()->isVisible(), !c.expected.isEmpty()) << c.name;
    }
}

TEST_F(FrameHistory, EnterOnTheOpenListOpensThePageInOnePress) {
    MakeFrameWithCleanHistory();
    Visit("/one");
    Visit("/sport");
    Browser()->Navigate2(QStringLiteral("about:blank"));
    // Waiting for the blank page keeps its load from arriving late and replacing the page that the
    // first Enter opens.
    ASSERT_TRUE(WaitUntil([&] { return Browser()->url() == QUrl(QStringLiteral("about:blank")); }));
    QCompleter* completer = mainFrame->AddressBox()->completer();
    struct Case {
        const char* name;
        int rowChosen;  // -1: none, Enter takes the text as typed
        std::string typed, opened;
    };
    const Case cases[] = {
        {"as typed", -1, server.Url("/one"), "/one"},
        {"the row chosen", 0, "Sport res", "/sport"},
    };
    for (const Case& c : cases) {
        Type(Q(c.typed));
        ASSERT_TRUE(completer->popup()->isVisible()) << c.name;
        if (c.rowChosen >= 0) {
            // The index is taken from completionModel, the model the popup shows; one from the
            // completer's source model would not belong to this view.
            completer->popup()->setCurrentIndex(
                completer->completionModel()->index(c.rowChosen, 0));
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // An open popup receives the keyboard, so the key goes there and not to the line edit.
        // This single press must both close the list and start the navigation.
        QCoreApplication::sendEvent(completer->popup(), &enter);
        EXPECT_FALSE(completer->popup()->isVisible()) << c.name;
        const QUrl expected(Q(server.Url(c.opened)));
        EXPECT_TRUE(WaitUntil([&] { return Browser()->url() == expected; }))
            << c.name << ": " << Browser()->url().toString().toStdString();
    }
}

TEST_F(FrameHistory, BackAndForwardButtonsListTheirPagesAndGoToTheOneChosen) {
    MakeFrameWithCleanHistory();
    Visit("/one");
    Visit("/two");
    Visit("/three");
    for (bool forward : {false, true}) {
        QAction* action = mainFrame->Action(forward ? frame::ID_GO_FORWARD : frame::ID_GO_BACK);
        auto* button =
            qobject_cast<QToolButton*>(mainFrame->MainToolBar()->widgetForAction(action));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->menu(), mainFrame->HistoryMenu(forward));
        // With DelayedPopup a plain click still runs the action and holding the button opens the
        // menu; the custom policy makes a right click emit a signal the frame can answer.
        EXPECT_EQ(button->popupMode(), QToolButton::DelayedPopup);
        EXPECT_EQ(button->contextMenuPolicy(), Qt::CustomContextMenu);
    }
    QMenu* back = mainFrame->HistoryMenu(false);
    EXPECT_EQ(MenuTexts(back), (QStringList{QStringLiteral("two"), QStringLiteral("one")}))
        << "nearest first";
    // On the newest page nothing lies ahead, and the menu then holds a single placeholder entry
    // instead of being empty.
    EXPECT_EQ(MenuTexts(mainFrame->HistoryMenu(true)), QStringList{QStringLiteral("(无)")});
    // Entry 1 is "one", two pages back from "three", so the choice jumps over "two" in one move.
    // It relies on the menu having been filled by the MenuTexts call above.
    back->actions().at(1)->trigger();
    ASSERT_TRUE(WaitUntil([&] { return Browser()->url() == QUrl(Q(server.Url("/one"))); }));
    ASSERT_TRUE(WaitUntil([&] { return !Browser()->page()->isLoading(); }));
    // From "one" both later pages lie ahead, again nearest first, so the jump has not cut off the
    // forward list.
    EXPECT_EQ(MenuTexts(mainFrame->HistoryMenu(true)),
              (QStringList{QStringLiteral("two"), QStringLiteral("three")}));
}

TEST_F(FrameHistory, TheZoomShowsInTheStatusBarWhileNotAHundredPercent) {
    MakeFrameWithCleanHistory();
    Visit("/one");
    QLabel* pane = mainFrame->ZoomPane();
    EXPECT_FALSE(pane->isVisible());
    // QAction::trigger does nothing on a disabled action, and the browser's own commands are
    // disabled while the tree is active.
    mainFrame->ActivatePane(frame::Pane::Browser);
    mainFrame->Action(frame::ID_TEXT_LARGER)->trigger();
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->text(), QStringLiteral("125%"));
    // Back at the normal size the pane hides again, so 100% is never shown as text.
    mainFrame->Action(frame::ID_TEXT_MEDIUM)->trigger();
    EXPECT_FALSE(pane->isVisible());
}

TEST_F(FrameHistory, ADamagedHistoryFileIsRebuiltAndTheStatusBarSaysSo) {
    const QString path = browser::HistoryStore::DefaultPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // SQLite keeps recent changes in these companion files. Leftovers from an earlier database
    // would mix with the file written below, so they go first.
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    {
        // The inner block closes the file, and so writes out its contents, before the frame opens
        // it. The 2000 bytes do not begin with the header SQLite expects.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("garbage, not SQLite\n").repeated(100));
    }
    // Plain MakeFrame, because the damage has to be met and reported while the frame starts, with
    // no clearing of the store afterwards.
    MakeFrame();
    EXPECT_TRUE(mainFrame->History()->IsOpen());
    EXPECT_TRUE(mainFrame->MessagePaneText().contains(QStringLiteral("已损坏")))
        << mainFrame->MessagePaneText().toStdString();
    // The unreadable file is kept under another name, not deleted.
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".damaged")));
    Visit("/one");
    // Exactly one visit: the rebuilt store began empty and accepts new entries.
    EXPECT_EQ(mainFrame->History()->Count(), 1);
}

}  // namespace
