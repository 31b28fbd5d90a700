// Tabs and popups around the browser pane: pages' new windows, the tab
// keys, the frame following the current tab, and pages asked before they
// close.

#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineSettings>

#include "FrameFixture.h"
#include "browser/CBrowserPage.h"
#include "frame/CBrowserTabs.h"
#include "frame/CPopupWindow.h"
#include "support/LocalHttpServer.h"

namespace {

using namespace frametest;
using browser::CQuorinView;
using testsupport::ClickElement;
using testsupport::LoadAndWait;
using testsupport::Pump;
using testsupport::Record;
using testsupport::RunScript;
using testsupport::WaitUntil;

// Scripts in the page's own world: what the page itself sees.
QVariant RunPageScript(QWebEnginePage* page, const QString& script) {
    QVariant result;
    bool done = false;
    // The answer comes through a callback from the event loop, so the function has to wait for it.
    // With no world named, the script runs in the page's main world and sees the page's own
    // window.
    page->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    // If no answer comes in time, the result stays an invalid QVariant. It reads as an empty
    // string or false, so the callers that compare the result fail.
    WaitUntil([&] { return done; });
    return result;
}

// Presses a key where the focus is, as the keyboard does.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "nothing has the focus";
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    // The press may have closed the widget it was sent to, as Ctrl+W can. The release asks for the
    // focus again instead of using the old pointer.
    if (QWidget* now = QApplication::focusWidget()) QApplication::sendEvent(now, &release);
}

// The dialog seam's answers to a page's "leave this page?".
testsupport::RecordingModalUi::DialogAnswer Answer(const char* button) {
    // Gives back a function to be queued in ui.dialogAnswers, one for each dialog expected. It
    // finds the button by its caption and clicks it, so the message box itself records which one
    // was chosen. A dialog of another kind is rejected.
    return [button](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        if (!box) return int(QDialog::Rejected);
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == QString::fromUtf8(button)) b->click();
        }
        return int(QDialog::Accepted);
    };
}

// Three small pages feed the tests: /first has the links and buttons that open windows or set up
// the objection to leaving, while /target and /second are plain pages with titles to recognise
// them by.
class Tabs : public FrameTest {
protected:
    void SetUp() override {
        server.Route("/target", {200, "text/html; charset=utf-8",
                                 "<html><head><title>target</title></head><body>t</body></html>"});
        server.Route("/second", {200, "text/html; charset=utf-8",
                                 "<html><head><title>second</title></head><body>s</body></html>"});
        // Each element starts one behaviour: "blank" and "plain" are links to /target, "pop" opens
        // a window of 420 by 320, and "guard" makes the page object to being left. "guard" also
        // changes the title, which tells a test that the handler is in place.
        server.Route("/first", {200, "text/html; charset=utf-8",
                                "<html><head><title>first</title></head><body>"
                                "<a id=\"blank\" target=\"_blank\" href=\"/target\">blank</a><br>"
                                "<a id=\"plain\" href=\"/target\">plain</a><br>"
                                "<button id=\"pop\" onclick=\"window.open('/target','w',"
                                "'width=420,height=320')\">pop</button><br>"
                                "<button id=\"guard\" onclick=\"window.addEventListener("
                                "'beforeunload',function(e){e.preventDefault();"
                                "e.returnValue='x';});document.title='guarded'\">guard</button>"
                                "</body></html>"});
        MakeFrame();
    }
    frame::CBrowserTabs* TabBar() { return mainFrame->Tabs(); }
    QString Url(const char* path) { return Q(server.Url(path)); }
    // Waits until the view has loaded `url`.
    bool Shows(CQuorinView* view, const QString& url) {
        // The address alone is not enough, as it can change while the page is still loading. False
        // means that time ran out.
        return WaitUntil(
            [&] { return view->GetLocationURL() == url && !view->page()->isLoading(); });
    }

    testsupport::LocalHttpServer server;
};

TEST_F(Tabs, PagesNewWindowsOpenAsTabsBesideTheCurrentOne) {
    struct Case {
        const char* name;
        const char* element;
        Qt::MouseButton button;
        bool newTabCurrent;
    };
    const Case cases[] = {
        {"a link with target=_blank: a tab in front", "blank", Qt::LeftButton, true},
        {"a middle click on a link: a tab behind", "plain", Qt::MiddleButton, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQuorinView* first = Browser();
        ASSERT_EQ(LoadAndWait(*first, Url("/first")), Url("/first"));
        // The count before the click is the mark for both the opening and the closing, so the case
        // needs no fixed number of tabs.
        const int before = TabBar()->count();
        ASSERT_TRUE(ClickElement(*first, QString::fromLatin1(c.element), c.button));
        ASSERT_TRUE(WaitUntil([&] { return TabBar()->count() == before + 1; }));
        const int firstIndex = TabBar()->indexOf(first);
        // Looked up by its place, directly to the right of the opener, which also checks that the
        // new tab did not go to the end of a longer row.
        CQuorinView* opened = TabBar()->ViewAt(firstIndex + 1);
        ASSERT_NE(opened, nullptr);
        EXPECT_TRUE(Shows(opened, Url("/target")));
        // The first page stays where it was.
        EXPECT_EQ(first->GetLocationURL(), Url("/first"));
        // Compares two truths: the new tab is the current one exactly when the case says it opens
        // in front.
        EXPECT_EQ(Browser() == opened, c.newTabCurrent);
        EXPECT_TRUE(WaitUntil([&] { return TabBar()->tabText(firstIndex + 1) == "target"; }));
        // Back where the case started: one tab, the first page.
        TabBar()->setCurrentWidget(first);
        TabBar()->CloseTab(firstIndex + 1);
        ASSERT_TRUE(WaitUntil([&] { return TabBar()->count() == before; }));
    }
}

// The page menu's "在新页签中打开链接" and "在新窗口中打开链接".
TEST_F(Tabs, ThePageMenuOpensALinkInATabOrAWindowAsItSays) {
    struct Case {
        const char* name;
        QWebEnginePage::WebAction action;
        int tabsAfter;
        size_t popupsAfter;
    };
    // The numbers are totals, not differences: each case starts with one tab and no popup and has
    // to leave it that way.
    const Case cases[] = {
        {"in a new tab", QWebEnginePage::OpenLinkInNewTab, 2, 0},
        {"in a new window", QWebEnginePage::OpenLinkInNewWindow, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQuorinView* first = Browser();
        ASSERT_EQ(LoadAndWait(*first, Url("/first")), Url("/first"));
        ASSERT_TRUE(ClickElement(*first, QStringLiteral("plain"), Qt::RightButton));
        // The link actions work on the link of the last context menu request, so the right click
        // must have reached the view with the address of /target before an action is triggered.
        ASSERT_TRUE(WaitUntil([&] {
            return first->lastContextMenuRequest() &&
                   first->lastContextMenuRequest()->linkUrl() == QUrl(Url("/target"));
        }));
        // An open menu would take the input meant for the window. The action is triggered directly
        // below, not through the menu.
        if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
        first->triggerPageAction(c.action);
        ASSERT_TRUE(WaitUntil([&] {
            // Both counts are checked together: a link for a new window must not leave a tab
            // behind, nor the other way round.
            return TabBar()->count() == c.tabsAfter && TabBar()->Popups().size() == c.popupsAfter;
        }));
        CQuorinView* opened =
            c.popupsAfter ? TabBar()->Popups().front()->View() : TabBar()->ViewAt(1);
        EXPECT_TRUE(Shows(opened, Url("/target")));
        EXPECT_EQ(first->GetLocationURL(), Url("/first"));
        if (c.popupsAfter) {
            // The window is deleted when it closes; a QPointer turns null at that moment, which a
            // plain pointer could not show.
            QPointer<frame::CPopupWindow> popup(TabBar()->Popups().front());
            popup->close();
            ASSERT_TRUE(WaitUntil([&] { return popup.isNull(); }));
        } else {
            TabBar()->CloseTab(1);
            ASSERT_TRUE(WaitUntil([&] { return TabBar()->count() == 1; }));
        }
        TabBar()->setCurrentWidget(first);
    }
}

TEST_F(Tabs, APopupWithASizeIsAWindowOfItsOwnThatKeepsItsOpener) {
    CQuorinView* first = Browser();
    ASSERT_EQ(LoadAndWait(*first, Url("/first")), Url("/first"));
    ASSERT_TRUE(ClickElement(*first, QStringLiteral("pop")));
    ASSERT_TRUE(WaitUntil([&] { return TabBar()->Popups().size() == 1; }));
    frame::CPopupWindow* popup = TabBar()->Popups().front();
    CQuorinView* shown = popup->View();
    ASSERT_TRUE(Shows(shown, Url("/target")));
    EXPECT_EQ(TabBar()->count(), 1);
    // A top-level window, not a widget inside the frame; the tab count above shows that no tab was
    // opened beside it.
    EXPECT_TRUE(popup->isWindow());
    // The page has the size it asked for.
    EXPECT_TRUE(WaitUntil([&] { return shown->size() == QSize(420, 320); }))
        << shown->width() << "x" << shown->height();
    // The popup's page reaches back to the page that opened it.
    EXPECT_EQ(
        RunPageScript(shown->page(), QStringLiteral("window.opener.document.title")).toString(),
        QStringLiteral("first"));
    EXPECT_TRUE(popup->AddressLine()->isReadOnly());
    EXPECT_EQ(popup->AddressLine()->text(), Url("/target"));
    EXPECT_TRUE(
        WaitUntil([&] { return popup->windowTitle() == QStringLiteral("target-Vantiro"); }));
    // The frame's caption is the current tab's.
    EXPECT_EQ(mainFrame->windowTitle(), QStringLiteral("first-Vantiro"));
    // The page closes its own window.
    QPointer<frame::CPopupWindow> gone(popup);
    // A page may close a window that was opened by script, and this one was, through window.open.
    RunPageScript(shown->page(), QStringLiteral("window.close()"));
    EXPECT_TRUE(WaitUntil([&] { return gone.isNull(); }));
}

TEST_F(Tabs, EachTabKeyDoesWhatItsRowSays) {
    // Three tabs showing /first, /second, /target; the second is current.
    ASSERT_EQ(LoadAndWait(*Browser(), Url("/first")), Url("/first"));
    // Each further tab is loaded to the end before the next one is opened, so the order of the
    // tabs and their addresses are settled before the first key.
    for (const char* path : {"/second", "/target"}) {
        CQuorinView* view = TabBar()->OpenTab(false, false);
        ASSERT_EQ(LoadAndWait(*view, Url(path)), Url(path));
    }
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int countAfter;
        QString currentAfter;  // the current tab's address
    };
    const QString home = mainFrame->HomePageUrl();
    // The rows form a chain, each starting from what the one before left. Ctrl+1 names its tab
    // outright, so the start does not matter. Then the current tab goes last, first, second,
    // stays, last; Ctrl+W closes the last of three, which has no right neighbour, so /second
    // comes; Ctrl+Shift+T brings /target back; Ctrl+T makes a fourth. Changing one row's order
    // changes what the later rows must expect. Shift with Tab reaches Qt as Key_Backtab.
    const Case cases[] = {
        {"Ctrl+1: the first tab", Qt::Key_1, Qt::ControlModifier, 3, Url("/first")},
        {"Ctrl+Shift+Tab from the first: round to the last", Qt::Key_Backtab,
         Qt::ControlModifier | Qt::ShiftModifier, 3, Url("/target")},
        {"Ctrl+Tab from the last: round to the first", Qt::Key_Tab, Qt::ControlModifier, 3,
         Url("/first")},
        {"Ctrl+2", Qt::Key_2, Qt::ControlModifier, 3, Url("/second")},
        {"Ctrl+8 past the end: nothing", Qt::Key_8, Qt::ControlModifier, 3, Url("/second")},
        {"Ctrl+9: the last tab", Qt::Key_9, Qt::ControlModifier, 3, Url("/target")},
        {"Ctrl+W: the tab goes, its right neighbour or the one before comes", Qt::Key_W,
         Qt::ControlModifier, 2, Url("/second")},
        {"Ctrl+Shift+T: the closed tab again", Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier,
         3, Url("/target")},
        {"Ctrl+T: a new tab with the home page", Qt::Key_T, Qt::ControlModifier, 4, home},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A key is sent to the focused widget, and the row before may have closed or changed the
        // tab that had the focus.
        Browser()->setFocus();
        ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() != nullptr; }));
        Press(c.key, c.modifiers);
        // Six of the rows leave the count as it was, so for them this holds at once and the wait
        // in Shows is what gives the key time to act.
        ASSERT_TRUE(WaitUntil([&] { return TabBar()->count() == c.countAfter; }));
        EXPECT_TRUE(Shows(Browser(), c.currentAfter)) << Browser()->GetLocationURL().toStdString();
    }
    // The reopened tab came back with its history.
    EXPECT_EQ(TabBar()->ViewAt(2)->GetLocationURL(), Url("/target"));
}

TEST_F(Tabs, TheLastTabClosedLeavesAFreshOneWithTheHomePage) {
    ASSERT_EQ(LoadAndWait(*Browser(), Url("/first")), Url("/first"));
    // There is one tab before and one tab after, so the count cannot tell whether anything
    // happened. The old view's end is the sign to wait for.
    QPointer<CQuorinView> old(Browser());
    TabBar()->CloseCurrentTab();
    ASSERT_TRUE(WaitUntil([&] { return old.isNull(); }));
    EXPECT_EQ(TabBar()->count(), 1);
    EXPECT_TRUE(Shows(Browser(), mainFrame->HomePageUrl()));
}

TEST_F(Tabs, TreeAddressBoxCaptionAndStatusFollowTheCurrentTab) {
    CQuorinView* first = Browser();
    ASSERT_EQ(LoadAndWait(*first, Url("/first")), Url("/first"));
    CQuorinView* second = TabBar()->OpenTab(false, false);
    // The new tab is current from here on, so NavigateTo below must reach it and leave /first
    // alone.
    ASSERT_EQ(Browser(), second);
    // The tree opens its item in the current tab.
    mainFrame->NavigateTo(Url("/second"));
    ASSERT_TRUE(Shows(second, Url("/second")));
    EXPECT_EQ(first->GetLocationURL(), Url("/first"));
    EXPECT_TRUE(
        WaitUntil([&] { return mainFrame->windowTitle() == QStringLiteral("second-Vantiro"); }));
    EXPECT_EQ(mainFrame->AddressBox()->currentText(), Url("/second"));

    TabBar()->setCurrentWidget(first);
    // Checked without waiting: the frame has to follow a change of tab at once, from what the view
    // already knows, with no new load.
    EXPECT_EQ(mainFrame->BrowserView(), first);
    EXPECT_EQ(mainFrame->AddressBox()->currentText(), Url("/first"));
    EXPECT_EQ(mainFrame->CurrentAddress(), Url("/first"));
    EXPECT_EQ(mainFrame->windowTitle(), QStringLiteral("first-Vantiro"));
    // A page loading in the background changes neither.
    second->Navigate2(Url("/target"));
    // The tab's own caption shows that the background load has come far enough to deliver its
    // title. Checked earlier, the frame's caption would prove nothing.
    ASSERT_TRUE(WaitUntil([&] { return TabBar()->tabText(1) == QStringLiteral("target"); }));
    EXPECT_EQ(mainFrame->windowTitle(), QStringLiteral("first-Vantiro"));
    EXPECT_EQ(mainFrame->AddressBox()->currentText(), Url("/first"));
    // The commands reach the current tab: Back goes back in the first.
    first->Navigate2(Url("/second"));
    ASSERT_TRUE(Shows(first, Url("/second")));
    Action(frame::ID_GO_BACK)->trigger();
    EXPECT_TRUE(Shows(first, Url("/first")));
    EXPECT_EQ(second->GetLocationURL(), Url("/target"));
}

// The page's icon shows on its tab and, for the current tab, in front of
// the address.
TEST_F(Tabs, PageIconsShowOnTheirTabsAndInTheAddressBox) {
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    // The picture is encoded into a byte array in memory, and the buffer has to be open for
    // writing before save can use it.
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    server.Route("/icon.png", {200, "image/png", png.toStdString()});
    server.Route("/iconic", {200, "text/html; charset=utf-8",
                             "<html><head><title>iconic</title><link rel=\"icon\" "
                             "href=\"/icon.png\"></head><body>i</body></html>"});
    // The action is found by its object name among the line edit's children; a change of that name
    // in the frame has to be made here too.
    auto* addressIcon =
        mainFrame->AddressBox()->lineEdit()->findChild<QAction*>(QStringLiteral("addressIcon"));
    ASSERT_NE(addressIcon, nullptr);

    CQuorinView* first = Browser();
    ASSERT_EQ(LoadAndWait(*first, Url("/iconic")), Url("/iconic"));
    // The icon is fetched separately from the page and may come after the load has ended, so it is
    // waited for. The address box is then checked at once, as it must change along with the tab.
    ASSERT_TRUE(WaitUntil([&] { return !TabBar()->tabIcon(0).isNull(); }));
    EXPECT_TRUE(addressIcon->isVisible());
    EXPECT_FALSE(addressIcon->icon().isNull());

    // A tab whose page has none: the box shows no icon while it is current.
    CQuorinView* second = TabBar()->OpenTab(false, false);
    ASSERT_EQ(LoadAndWait(*second, Url("/second")), Url("/second"));
    // The icon in the box belongs to the current tab: it goes when a page without one is in front
    // and comes back with the first tab, with no load in between.
    EXPECT_FALSE(addressIcon->isVisible());
    TabBar()->setCurrentWidget(first);
    EXPECT_TRUE(addressIcon->isVisible());
}

// A page that objects to being left (its handler set after the reader's
// click, as the engine asks only then) is asked through the dialog seam.
TEST_F(Tabs, ClosingATabAsksAPageThatObjects) {
    CQuorinView* first = Browser();
    ASSERT_EQ(LoadAndWait(*first, Url("/first")), Url("/first"));
    ASSERT_TRUE(ClickElement(*first, QStringLiteral("guard")));
    // The title is set after the handler in the same click, so once it reads "guarded" the page
    // does object.
    ASSERT_TRUE(WaitUntil([&] { return first->title() == QStringLiteral("guarded"); }));
    // A second tab, so that closing the first leaves an existing one to fall back on instead of a
    // fresh home page.
    CQuorinView* other = TabBar()->OpenTab(true, false);
    ASSERT_EQ(LoadAndWait(*other, Url("/second")), Url("/second"));
    auto refused = std::make_shared<int>(0);
    QObject::connect(first, &CQuorinView::closeRefused, [refused] { ++*refused; });

    // Queued before the close, because the page's question is put while the closing is under way
    // and the answer must be ready by then.
    ui.dialogAnswers.push_back(Answer("留在此页"));
    TabBar()->CloseTab(TabBar()->indexOf(first));
    ASSERT_TRUE(WaitUntil([&] { return *refused == 1; }));
    EXPECT_EQ(ui.dialogRuns, 1);
    // A refusal leaves everything as it was: both tabs, and the page with its address.
    EXPECT_EQ(TabBar()->count(), 2);
    EXPECT_EQ(first->GetLocationURL(), Url("/first"));
    // The page has heard the answer once it answers again.
    EXPECT_EQ(RunPageScript(first->page(), QStringLiteral("document.title")).toString(),
              QStringLiteral("guarded"));

    QPointer<CQuorinView> closing(first);
    // The same page is asked again: the earlier refusal must not have used up its objection. The
    // total of two dialogs below confirms it.
    ui.dialogAnswers.push_back(Answer("离开此页"));
    TabBar()->CloseTab(TabBar()->indexOf(first));
    ASSERT_TRUE(WaitUntil([&] { return closing.isNull(); }));
    EXPECT_EQ(ui.dialogRuns, 2);
    EXPECT_EQ(TabBar()->count(), 1);
    EXPECT_EQ(Browser(), other);
}

TEST_F(Tabs, QuittingAsksThePagesThatObjectAndStaysWhenOneSaysSo) {
    CQuorinView* first = Browser();
    ASSERT_EQ(LoadAndWait(*first, Url("/first")), Url("/first"));
    ASSERT_TRUE(ClickElement(*first, QStringLiteral("guard")));
    ASSERT_TRUE(WaitUntil([&] { return first->title() == QStringLiteral("guarded"); }));
    int closings = 0;
    QObject::connect(mainFrame.get(), &frame::CMainFrame::closing, [&] { ++closings; });

    ui.dialogAnswers.push_back(Answer("留在此页"));
    Action(frame::ID_APP_EXIT)->trigger();
    // First the question has to have been asked; a window that is still open before that would
    // show nothing.
    ASSERT_TRUE(WaitUntil([&] { return ui.dialogRuns == 1; }));
    Pump(200);  // the window would close now, if it did
    EXPECT_TRUE(mainFrame->isVisible());
    EXPECT_EQ(closings, 0);

    ui.dialogAnswers.push_back(Answer("离开此页"));
    Action(frame::ID_APP_EXIT)->trigger();
    // The signal comes when the window really closes. It stayed at 0 after the refusal, so the one
    // counted here belongs to the second attempt.
    ASSERT_TRUE(WaitUntil([&] { return closings == 1; }));
    EXPECT_EQ(ui.dialogRuns, 2);
    EXPECT_FALSE(mainFrame->isVisible());
}

// Two pages that object: the first lets go, the second stays. The window
// stays open, and the page that let go has run its unload: its tab closes.
TEST_F(Tabs, QuittingStoppedByTheSecondPageClosesTheFirst) {
    // QPointers, since one of the two views is destroyed in the course of the test and its entry
    // must then read as null.
    std::vector<QPointer<CQuorinView>> guarded;
    for (int i = 0; i < 2; ++i) {
        // The first round uses the tab the frame started with, the second opens another, which
        // makes two guarded pages in tab order.
        CQuorinView* view = i == 0 ? Browser() : TabBar()->OpenTab(false, false);
        ASSERT_EQ(LoadAndWait(*view, Url("/first")), Url("/first"));
        ASSERT_TRUE(ClickElement(*view, QStringLiteral("guard")));
        ASSERT_TRUE(WaitUntil([&] { return view->title() == QStringLiteral("guarded"); }));
        guarded.emplace_back(view);
    }
    // The answers are used in the order they were queued: the first page asked lets go and the
    // second stays. If the pages were asked the other way round, guarded[0] would survive and the
    // wait below would fail.
    ui.dialogAnswers.push_back(Answer("离开此页"));
    ui.dialogAnswers.push_back(Answer("留在此页"));
    Action(frame::ID_APP_EXIT)->trigger();
    ASSERT_TRUE(WaitUntil([&] { return guarded[0].isNull(); }));
    EXPECT_EQ(ui.dialogRuns, 2);
    EXPECT_TRUE(mainFrame->isVisible());
    EXPECT_EQ(TabBar()->count(), 1);
    EXPECT_EQ(Browser(), guarded[1].data());
    // The tab that went is remembered as a closed one, although the reader asked to quit and not
    // to close it.
    EXPECT_TRUE(TabBar()->HasClosedTabs());
}

// A local page opens no window by itself; the reader's own click on its
// link still opens one, as the program's navigation.
TEST_F(Tabs, ALocalPageOpensNoWindowByItself) {
    // The page tries to open /second by itself while it loads and has a link to /target for later.
    // Both are on the local server, whose request counts show whether anything got through.
    const std::string page =
        dir.Write("local.html",
                  "<html><head><title>local</title></head><body>"
                  "<a id=\"blank\" target=\"_blank\" href=\"" +
                      server.Url("/target") + "\">blank</a><script>window.open('" +
                      server.Url("/second") + "')</script></body></html>");
    CQuorinView* view = Browser();
    const QString local = QUrl::fromLocalFile(Q(page)).toString();
    ASSERT_EQ(LoadAndWait(*view, Q(page)), local);
    // Connected once the page has loaded, so an attempt during the load is not recorded here; the
    // request counts further down cover that one.
    auto refused = Record(view->Page(), &browser::CBrowserPage::navigationRefused);
    struct Case {
        const char* name;
        QString script;  // run in the program's world, where script works
    };
    const Case cases[] = {
        {"window.open", "window.open('" + Url("/second") + "')"},
        {"a target=_blank link clicked by script", "document.getElementById('blank').click()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list grows from case to case, so each case waits for exactly one more entry than it
        // found.
        const qsizetype before = refused->size();
        RunScript(view->page(), c.script);
        ASSERT_TRUE(WaitUntil([&] { return refused->size() == before + 1; }));
    }
    // Gives a window that was opened in spite of the refusal time to appear and send its request.
    Pump(300);
    EXPECT_EQ(TabBar()->count(), 1);
    EXPECT_TRUE(TabBar()->Popups().empty());
    // Counted since the server started, so the script that ran with the page's load is covered as
    // well as the two cases.
    EXPECT_EQ(server.RequestCount("/second"), 0u);
    EXPECT_EQ(server.RequestCount("/target"), 0u);
    EXPECT_EQ(view->GetLocationURL(), local);

    // The same link that was refused when script clicked it. The difference is the mouse event,
    // which makes it the reader's doing.
    ASSERT_TRUE(ClickElement(*view, QStringLiteral("blank")));
    ASSERT_TRUE(WaitUntil([&] { return TabBar()->count() == 2; }));
    CQuorinView* opened = TabBar()->ViewAt(1);
    EXPECT_TRUE(Shows(opened, Url("/target")));
    // Opened without a hold on it.
    EXPECT_EQ(RunPageScript(opened->page(), QStringLiteral("window.opener === null")).toBool(),
              true);
    EXPECT_EQ(view->GetLocationURL(), local);
}

}  // namespace
