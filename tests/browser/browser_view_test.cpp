// The browser pane's events and commands on real pages: caption and address
// after each load, the text sizes, the edit commands, find, properties, save,
// page setup, print, view source, history, and what happens with no page.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineSettings>

#include "browser/CBrowserPage.h"
#include "browser/CFindDialog.h"
#include "browser/CPageSetupBox.h"
#include "browser/CQuorinView.h"
#include "browser/PageWaits.h"
#include "browser/TreePageFixture.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingModalUi.h"
#include "support/TempDir.h"

namespace {

using namespace testsupport;
using browser::CQuorinView;

// Reads the string as UTF-8, so the Chinese titles, file names and search words in these tests
// arrive in Qt unharmed.
QString Q(const std::string& s) { return QString::fromStdString(s); }
// Builds the expected address from a path. The tests compare addresses as strings, so the expected
// side is always spelled by QUrl and not by hand; a file name with a space or Chinese characters
// could be written in more than one way.
QString FileUrl(const std::string& path) { return QUrl::fromLocalFile(Q(path)).toString(); }

// The find test counts on these exact words: "apple" occurs three times when case is ignored,
// twice in lower case, and never in capitals. The text box starts empty, which lets the undo and
// cut checks wait for an empty value.
const char* const kTextPage =
    "<html><head><title>Fruit</title></head><body><p id=\"p\">apple pear apple plum Apple</p>"
    "<input id=\"box\" value=\"\"></body></html>";

// A window with the plain text page loaded, which most page commands act on.
class BrowserTextPage : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so each test can take the page as
    // loaded.
    void SetUp() override { ASSERT_EQ(LoadAndWait(view, Q(page)), FileUrl(page)); }

    // The order of the members matters. The page is written into the folder, the window is built
    // on the modal recorder, and the view is a reference into the window, so each needs those
    // above it. Destruction runs the other way, so the window goes while the recorder and the
    // folder still exist.
    TempDir dir;
    const std::string page = dir.Write("p.html", kTextPage);
    RecordingModalUi modalUi;
    ViewInWindow shown{modalUi};
    CQuorinView& view = *shown.view;
};

TEST(BrowserView, CaptionFollowsTitleAndAddressFollowsTheBrowser) {
    LocalHttpServer server;
    server.Route("/news", {200, "text/html; charset=utf-8",
                           "<html><head><title>News</title></head><body>n</body></html>"});
    server.Route("/untitled", {200, "text/html", "<html><body>no title</body></html>"});
    server.Route("/empty", {200, "text/html", "<html><head><title></title></head><body>e</body></html>"});
    // The redirect row asks for /moved and must end with the address and the caption of /news.
    server.Redirect("/moved", "/news");
    TempDir dir;
    const std::string local = dir.Write("本地 页面.html",
                                        "<html><head><title>本地标题</title></head><body>x</body></html>");
    const std::string untitledFile = dir.Write("untitled.html", "<html><body>x</body></html>");
    const std::string tree = WriteFeedDocument(dir, "feed.xml", {{"头条", "", "<p>d</p>"}});
    const std::string missing = dir.File("missing.xml");

    struct Case {
        const char* name;
        QString location;
        QString caption;   // empty: not checked
        QString reported;  // the address after the load
    };
    const Case cases[] = {
        {"local page", Q(local), "本地标题-Vantiro", FileUrl(local)},
        {"tree document through its stylesheet", Q(tree), "头条-Vantiro", FileUrl(tree)},
        {"served page", Q(server.Url("/news")), "News-Vantiro", Q(server.Url("/news"))},
        {"served page without a title", Q(server.Url("/untitled")), "-Vantiro", Q(server.Url("/untitled"))},
        {"served page with an empty title", Q(server.Url("/empty")), "-Vantiro", Q(server.Url("/empty"))},
        {"local page without a title", Q(untitledFile), "-Vantiro", FileUrl(untitledFile)},
        {"redirect: the address is where the browser ended", Q(server.Url("/moved")), "News-Vantiro",
         Q(server.Url("/news"))},
        {"missing file: the error page still reports", Q(missing), "", FileUrl(missing)},
    };
    // One window serves all the rows, so every load has to replace what the one before left
    // behind.
    RecordingModalUi modalUi;
    ViewInWindow shown(modalUi);
    shown.view->SetDataFolder(QString::fromStdString(dir.Path()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Several rows in succession expect the same caption, "-Vantiro". Without this reset, the
        // caption left by the served page without a title would satisfy the row with the empty
        // title before its own load had set anything.
        shown.window.setWindowTitle(QStringLiteral("unset"));
        EXPECT_EQ(LoadAndWait(*shown.view, c.location), c.reported);
        if (!c.caption.isEmpty()) {
            // The caption is waited for, not read once, because the title may reach the window
            // after the load has been reported.
            EXPECT_TRUE(WaitUntil([&] { return shown.window.windowTitle() == c.caption; }))
                << shown.window.windowTitle().toStdString();
        }
        EXPECT_EQ(shown.view->GetLocationURL(), c.reported);
    }
    // Even the missing file must not raise a message box; the failure shows in the pane only.
    EXPECT_TRUE(modalUi.boxes.empty());
}

TEST(BrowserView, FirstPageIsHotXmlOfTheProgramDirectoryWhateverTheWorkingDirectory) {
    TempDir program;
    // The page is XHTML with its own title, so it needs no stylesheet to give a caption.
    program.Write("fav/hot.xml",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\">"
                  "<head><title>热门</title></head><body>hot</body></html>");
    TempDir elsewhere;
    const QString previous = QDir::currentPath();
    // The working directory becomes a folder without fav/hot.xml, so a path taken relative to it
    // would miss the page. Only the directory passed to OnInitialUpdate leads there.
    QDir::setCurrent(Q(elsewhere.Path()));

    RecordingModalUi modalUi;
    ViewInWindow shown(modalUi);
    // Recording starts before the first load is asked for, so its report cannot slip past.
    auto completed = Record(shown.view, &CQuorinView::documentCompleted);
    shown.view->OnInitialUpdate(Q(program.Path()));
    EXPECT_TRUE(WaitUntil([&] { return !completed->isEmpty(); }));
    EXPECT_EQ(shown.view->GetLocationURL(), FileUrl(program.File("fav/hot.xml")));
    EXPECT_TRUE(WaitUntil([&] { return shown.window.windowTitle() == QStringLiteral("热门-Vantiro"); }));
    // The working directory belongs to the whole process. The checks above are EXPECT and not
    // ASSERT, so a failed one cannot return early and leave later tests in the temporary folder.
    QDir::setCurrent(previous);
}

TEST_F(BrowserTextPage, FiveTextSizesAreFiveZoomLevels) {

    // Level 2, the middle of the five, is the page at its natural size.
    EXPECT_DOUBLE_EQ(CQuorinView::ZoomFactorForLevel(2), 1.0);
    double lastFactor = 0;
    // Starts far above any real width, as the factor starts at 0, so that the first level passes
    // both comparisons and sets the mark for the next.
    double lastCssWidth = 1e9;
    for (int level = 0; level < CQuorinView::kZoomLevels; ++level) {
        SCOPED_TRACE(level);
        view.OnZoom(level);
        EXPECT_DOUBLE_EQ(view.zoomFactor(), CQuorinView::ZoomFactorForLevel(level));
        EXPECT_GT(view.zoomFactor(), lastFactor);
        lastFactor = view.zoomFactor();
        // The page really is drawn larger: fewer CSS pixels fit across.
        double cssWidth = 0;
        // The zoom reaches the page some time after OnZoom returns, so the width is asked for
        // until it drops. As an example, a view 800 pixels wide holds 800 CSS pixels at a factor
        // of 1.0 but only 640 at 1.25.
        EXPECT_TRUE(WaitUntil([&] {
            cssWidth = RunScript(view.page(), QStringLiteral("window.innerWidth")).toDouble();
            return cssWidth < lastCssWidth;
        }));
        lastCssWidth = cssWidth;
    }
    // Out-of-range levels stay at the ends.
    view.OnZoom(9);
    EXPECT_DOUBLE_EQ(view.zoomFactor(), CQuorinView::ZoomFactorForLevel(4));
    // The view stands at level 4 here, so arriving at level 0 shows that -1 is moved to the
    // nearest end and not ignored.
    view.OnZoom(-1);
    EXPECT_DOUBLE_EQ(view.zoomFactor(), CQuorinView::ZoomFactorForLevel(0));
}

TEST_F(BrowserTextPage, EditCommandsWorkOnThePage) {
    view.setFocus();
    QClipboard* clipboard = QApplication::clipboard();

    // Select all, copy: the page's text is on the clipboard.
    EXPECT_FALSE(view.HasSelection());
    view.OnEditSelectAll();
    // The selection is made in the page and reported back later. Copying before it exists would
    // leave the clipboard empty, hence the fatal check.
    ASSERT_TRUE(WaitUntil([&] { return view.HasSelection(); }));
    // Whatever the clipboard held before could otherwise pass for the copied text.
    clipboard->clear();
    view.OnEditCopy();
    EXPECT_TRUE(WaitUntil([&] { return clipboard->text().contains(QStringLiteral("apple pear")); }))
        << clipboard->text().toStdString();

    // Paste into the text box, undo it, redo it, cut it out again.
    auto boxValue = [&] { return RunScript(view.page(), QStringLiteral("document.getElementById('box').value")).toString(); };
    // With the focus in the box, the commands below act on its content and not on the whole page.
    // That is why select all followed by cut yields exactly the box's text at the end.
    RunScript(view.page(), QStringLiteral("document.getElementById('box').focus(); true"));
    clipboard->setText(QStringLiteral("pasted text"));
    view.OnEditPaste();
    EXPECT_TRUE(WaitUntil([&] { return boxValue() == QStringLiteral("pasted text"); })) << boxValue().toStdString();
    // Each command is sent only after the one before has shown its effect; an undo that overtook
    // the paste would have nothing to take back.
    view.OnEditUndo();
    EXPECT_TRUE(WaitUntil([&] { return boxValue().isEmpty(); })) << boxValue().toStdString();
    view.OnEditRedo();
    EXPECT_TRUE(WaitUntil([&] { return boxValue() == QStringLiteral("pasted text"); })) << boxValue().toStdString();
    view.OnEditSelectAll();
    // The clipboard still holds "pasted text" from the paste step. Without clearing it, the last
    // check would pass even if the cut copied nothing.
    clipboard->clear();
    view.OnEditCut();
    EXPECT_TRUE(WaitUntil([&] { return boxValue().isEmpty(); })) << boxValue().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return clipboard->text() == QStringLiteral("pasted text"); }));
}

TEST(BrowserView, EditCommandsFollowWhatTheDocumentAllows) {
    struct Case {
        const char* name;
        const char* body;
        // Whether the document has a place that takes text. Only rows with true are focused
        // through the id "f" later on.
        bool paste;
    };
    // Several rows that expect false contain input or textarea elements too: read-only, disabled,
    // hidden, or a button. The mere presence of such an element must not enable paste.
    const Case cases[] = {
        {"text only", "<p>words</p>", false},
        {"a text box", "<p>words</p><input id=\"f\" value=\"abc\">", true},
        {"a read-only box", "<p>words</p><input id=\"f\" readonly>", false},
        {"a disabled text area", "<p>words</p><textarea id=\"f\" disabled></textarea>", false},
        {"a hidden field and a button", "<p>words</p><input type=\"hidden\"><input type=\"button\">",
         false},
        {"a text area", "<p>words</p><textarea id=\"f\">abc</textarea>", true},
        {"an editable block", "<p>words</p><div id=\"f\" contenteditable=\"true\">x</div>", true},
    };
    TempDir dir;
    RecordingModalUi modalUi;
    ViewInWindow shown(modalUi);
    CQuorinView& view = *shown.view;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each page's words differ: the engine tells a selection only when its
        // text changes.
        const std::string page = dir.Write("p" + std::to_string(n) + ".html",
                                           "<html><body><p id=\"t\">page " + std::to_string(n) + "</p>" + c.body +
                                               "</body></html>");
        ++n;
        ASSERT_EQ(LoadAndWait(view, Q(page)), FileUrl(page));
        // The engine may put the focus into the first field of a local page
        // (and select its text, which may be cut); start from none.
        RunScript(
            view.page(),
            QStringLiteral("document.activeElement.blur(); getSelection().removeAllRanges(); 1"));
        EXPECT_TRUE(WaitUntil([&] { return !view.HasSelection(); }));
        // Our question to the page was asked first; this answer comes after.
        RunScript(view.page(), QStringLiteral("1"));
        // Nothing has the focus at this point, so paste depends on what the document contains and
        // not on where the caret is. Cut is refused because nothing is selected.
        EXPECT_EQ(view.CanPaste(), c.paste);
        EXPECT_FALSE(view.CanCut());

        // A selection in the text: copy, but no cut.
        RunScript(view.page(), QStringLiteral("getSelection().selectAllChildren(document.getElementById('t')); 1"));
        ASSERT_TRUE(WaitUntil([&] { return view.HasSelection(); }));
        // The view may know of the selection before the page has answered whether it can be cut.
        // This extra round trip lets that answer arrive first, so the false below is not merely
        // the old value.
        RunScript(view.page(), QStringLiteral("1"));
        EXPECT_FALSE(view.CanCut());
        if (!c.paste) continue;
        // A selection inside the editable field: cut too.
        RunScript(view.page(), QStringLiteral("document.getElementById('f').focus();1"));
        view.OnEditSelectAll();
        // A change to true can simply be waited for. The expected false values above cannot, as
        // they would match at once, so those rely on the extra script call.
        EXPECT_TRUE(WaitUntil([&] { return view.CanCut(); }));
    }
}

TEST_F(BrowserTextPage, FindBoxSearchesThePageText) {

    view.OnEditFind();
    browser::CFindDialog* find = view.FindDialog();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    // The box must leave the page usable while it is open.
    EXPECT_FALSE(find->isModal());
    EXPECT_FALSE(find->FindNextButton()->isEnabled());  // nothing to look for yet

    struct Case {
        const char* name;
        QString text;
        bool matchCase;
        int matches;
    };
    // The counts come from "apple pear apple plum Apple": three without regard to case, two with
    // it. In "pear tree" the first word is on the page but the phrase is not, so a match on part
    // of the text would show up as a wrong count.
    const Case cases[] = {
        {"any case", "apple", false, 3},
        {"with case", "apple", true, 2},
        {"with case, capital", "APPLE", true, 0},
        {"not there", "pear tree", false, 0},
        {"Chinese text not on the page", "苹果", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        find->TextBox()->setText(c.text);
        find->MatchCaseBox()->setChecked(c.matchCase);
        // A new recorder for each row, connected before the click, so the wait ends on this search
        // and not on an earlier one.
        auto finished = Record(find, &browser::CFindDialog::searchFinished);
        // Clicking a disabled button does nothing in Qt, so this also depends on the text set
        // above having enabled it.
        find->FindNextButton()->click();
        ASSERT_TRUE(WaitUntil([&] { return !finished->isEmpty(); }));
        EXPECT_EQ(find->LastMatchCount(), c.matches);
        if (c.matches == 0) {
            EXPECT_EQ(find->ResultText(), QStringLiteral("找不到“%1”").arg(c.text));
        }
    }
    // Asking again brings back the same box.
    view.OnEditFind();
    EXPECT_EQ(view.FindDialog(), find);
}

TEST(BrowserView, PropertiesTellTitleAddressTypeAndSize) {
    LocalHttpServer server;
    const std::string body = "<html><head><title>Served</title></head><body>0123456789</body></html>";
    server.Route("/served", {200, "text/html; charset=utf-8", body});
    TempDir dir;
    const std::string xml = WriteFeedDocument(dir, "feed.xml", {{"条目", "", "<p>d</p>"}});
    // The expected size is the number of bytes on disk, taken from the file itself so that the
    // feed template can change freely.
    const qint64 xmlSize = static_cast<qint64>(ReadFile(xml).size());

    RecordingModalUi modalUi;
    ViewInWindow shown(modalUi);
    shown.view->SetDataFolder(QString::fromStdString(dir.Path()));
    CQuorinView& view = *shown.view;
    auto shownText = Record(&view, &CQuorinView::propertiesShown);

    ASSERT_EQ(LoadAndWait(view, Q(xml)), FileUrl(xml));
    view.OnFileProperties();
    ASSERT_TRUE(WaitUntil([&] { return !shownText->isEmpty(); }));
    ASSERT_EQ(modalUi.boxes.size(), 1u);
    EXPECT_EQ(modalUi.boxes[0].kind, ShownBox::Information);
    EXPECT_EQ(modalUi.boxes[0].caption, QStringLiteral("属性"));
    // The document is shown as HTML through its stylesheet, yet the type and size are those of the
    // XML file behind it.
    EXPECT_EQ(modalUi.boxes[0].text,
              QStringLiteral("标题: 条目\n地址: %1\n类型: application/xml\n大小: %2 字节")
                  .arg(FileUrl(xml))
                  .arg(xmlSize));

    ASSERT_EQ(LoadAndWait(view, Q(server.Url("/served"))), Q(server.Url("/served")));
    view.OnFileProperties();
    // The recorder is already filled by the first call, so waiting on it would end at once. The
    // second box is recognised by the count instead.
    ASSERT_TRUE(WaitUntil([&] { return modalUi.boxes.size() == 2; }));
    // The server sent "text/html; charset=utf-8"; the box gives the type without its parameter.
    EXPECT_EQ(modalUi.boxes[1].text,
              QStringLiteral("标题: Served\n地址: %1\n类型: text/html\n大小: %2 字节")
                  .arg(Q(server.Url("/served")))
                  .arg(body.size()));
}

TEST_F(BrowserTextPage, SaveWritesThePageWhereTheUserChose) {
    auto saved = Record(&view, &CQuorinView::pageSaved);

    // Cancelled: nothing is written.
    view.OnFileSaveAs();
    // No file answer is queued yet, which stands for a cancelled dialog. The pause gives a wrongly
    // started save time to report itself.
    Pump(200);
    EXPECT_TRUE(saved->isEmpty());

    const std::string target = dir.File("保存的 页面.html");
    modalUi.fileAnswers.push_back(Q(target));
    view.OnFileSaveAs();
    ASSERT_TRUE(WaitUntil([&] { return !saved->isEmpty(); }));
    EXPECT_TRUE(ReadFile(target).find("apple pear") != std::string::npos);
    EXPECT_TRUE(modalUi.boxes.empty());
}

TEST_F(BrowserTextPage, PageSetupIsKeptForPrintingAndPrintWritesThePage) {

    // Page setup: landscape, confirmed. The system's dialog where there is
    // a printer of the system's, the program's own box otherwise.
    modalUi.dialogAnswers.push_back([](QDialog& dialog) {
        // Which of the two dialogs appears depends on the machine's printers, so the answer
        // handles both and picks landscape in each.
        if (auto* setup = qobject_cast<QPageSetupDialog*>(&dialog)) {
            setup->printer()->setPageOrientation(QPageLayout::Landscape);
            return int(QDialog::Accepted);
        }
        if (auto* box = qobject_cast<browser::CPageSetupBox*>(&dialog)) {
            box->LandscapeButton()->setChecked(true);
            box->MarginBox(0)->setValue(30);
            return int(QDialog::Accepted);
        }
        // The ASSERT macros return without a value and cannot be used in a function that returns
        // int, so the failure is added by hand and the dialog is rejected.
        ADD_FAILURE() << "no page setup dialog";
        return int(QDialog::Rejected);
    });
    view.OnFilePageSetup();
    EXPECT_EQ(modalUi.dialogRuns, 1);
    EXPECT_EQ(view.PageLayout().orientation(), QPageLayout::Landscape);

    // Print cancelled: nothing printed.
    auto done = Record(&view, &CQuorinView::printDone);
    // The queued answer was used up by page setup, so this dialog runs, as the count shows, and is
    // turned down.
    view.OnFilePrint();
    EXPECT_EQ(modalUi.dialogRuns, 2);
    Pump(200);
    EXPECT_TRUE(done->isEmpty());

    // Print to a file, with the page set up as chosen.
    const std::string pdf = dir.File("printed.pdf");
    // Starts as the opposite of what is expected, so the check below fails if the print dialog's
    // answer never ran.
    QPageLayout::Orientation seen = QPageLayout::Portrait;
    modalUi.dialogAnswers.push_back([&](QDialog& dialog) {
        auto* print = qobject_cast<QPrintDialog*>(&dialog);
        if (!print) return int(QDialog::Rejected);
        // Read before the output settings are touched, so it is the layout the view handed to the
        // dialog.
        seen = print->printer()->pageLayout().orientation();
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(Q(pdf));
        return int(QDialog::Accepted);
    });
    view.OnFilePrint();
    // Printing finishes after OnFilePrint has returned; the file is read only once the result has
    // been reported.
    ASSERT_TRUE(WaitUntil([&] { return !done->isEmpty(); }));
    EXPECT_TRUE(done->first().toBool());
    EXPECT_EQ(seen, QPageLayout::Landscape);
    // Every PDF file begins with this mark, so finding it shows that a real document was written.
    EXPECT_EQ(ReadFile(pdf).substr(0, 5), "%PDF-");
}

TEST(BrowserView, ViewSourceOpensTheSourceOfTheShownDocument) {
    TempDir dir;
    const std::string tree = WriteFeedDocument(dir, "feed.xml", {{"条目", "", "<p>d</p>"}});
    RecordingModalUi modalUi;
    ViewInWindow shown(modalUi);
    shown.view->SetDataFolder(QString::fromStdString(dir.Path()));
    CQuorinView& view = *shown.view;
    ASSERT_EQ(LoadAndWait(view, Q(tree)), FileUrl(tree));
    view.OnViewSource();
    // The source window is created later, from the event loop, so the pointer stays null for a
    // while after the command.
    ASSERT_TRUE(WaitUntil([&] { return view.Page()->LastSourceWindow() != nullptr; }));
    QWebEngineView* source = view.Page()->LastSourceWindow();
    EXPECT_TRUE(source->isWindow());
    EXPECT_TRUE(WaitUntil([&] { return source->url().scheme() == QStringLiteral("view-source"); }))
        << source->url().toString().toStdString();
    EXPECT_EQ(view.GetLocationURL(), FileUrl(tree));  // the pane itself stays
    // Neither the source window nor the pane may let a local document read other local files.
    EXPECT_FALSE(source->page()->settings()->testAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls));
    EXPECT_FALSE(view.page()->settings()->testAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls));
    source->close();
}

TEST(BrowserView, HistoryStopAndRefresh) {
    // The gate outlives the server: its threads may still wait at it.
    Gate stalled;
    LocalHttpServer server;
    server.Route("/a", {200, "text/html", "<html><head><title>A</title></head><body>a</body></html>"});
    server.Route("/b", {200, "text/html", "<html><head><title>B</title></head><body>b</body></html>"});
    // No reply at all until the gate opens: the load cannot commit before
    // Stop, however the machine schedules it.
    server.Handler("/stalled", [&](const Request&) {
        stalled.Wait();
        return Reply{200, "text/html", "<html><body>late</body></html>"};
    });
    RecordingModalUi modalUi;
    ViewInWindow shown(modalUi);
    CQuorinView& view = *shown.view;
    ASSERT_EQ(LoadAndWait(view, Q(server.Url("/a"))), Q(server.Url("/a")));
    ASSERT_EQ(LoadAndWait(view, Q(server.Url("/b"))), Q(server.Url("/b")));

    // A report of the last load may still be on its way on a busy machine;
    // let it arrive before counting.
    Pump(200);
    auto completed = Record(&view, &CQuorinView::documentCompleted);
    // Tests for an empty list first, because last() may not be called on one.
    auto lastIs = [&](const std::string& path) {
        return !completed->isEmpty() && completed->last().toString() == Q(server.Url(path));
    };
    view.GoBack();
    EXPECT_TRUE(WaitUntil([&] { return lastIs("/a"); }));
    view.GoForward();
    ASSERT_TRUE(WaitUntil([&] { return lastIs("/b"); }));
    // At the end of the history, forward does nothing.
    Pump(200);
    // The recorder is not cleared from here on. Later steps compare with this count, since the
    // last entry is /b already and would satisfy a check of the address alone.
    const qsizetype atEnd = completed->size();
    view.GoForward();
    Pump(200);
    EXPECT_EQ(completed->size(), atEnd);

    // The request count is compared with its value just before the refresh, so it does not matter
    // whether going back and forward asked the server again.
    const size_t before = server.RequestCount("/b");
    view.Refresh();
    ASSERT_TRUE(WaitUntil([&] { return completed->size() > atEnd; }));
    EXPECT_TRUE(lastIs("/b"));
    EXPECT_EQ(server.RequestCount("/b"), before + 1);

    // Stop ends a load that would never finish; the page stays where it was.
    Pump(200);
    const qsizetype afterRefresh = completed->size();
    bool started = false;
    bool stopped = false;
    QObject::connect(view.page(), &QWebEnginePage::loadingChanged, &view,
                     [&](const QWebEngineLoadingInfo& info) {
                         if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) started = true;
                         if (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus) stopped = true;
                     });
    view.Navigate2(Q(server.Url("/stalled")));
    ASSERT_TRUE(WaitUntil([&] { return started; }));
    // Stop must meet a load that is truly under way: it has started in the page, and its request
    // is waiting at the gate in the server.
    ASSERT_TRUE(WaitUntil([&] { return server.RequestCount("/stalled") >= 1; }));
    view.Stop();
    EXPECT_TRUE(WaitUntil([&] { return stopped; }));
    // Opened only after the stop was seen. The late reply is then free to go out, and it must not
    // complete a document; it also lets the server's waiting thread finish.
    stalled.Open();
    Pump(200);
    EXPECT_EQ(completed->size(), afterRefresh);  // no document completed
    // The stalled page never became current, so the history still stands at /b.
    EXPECT_EQ(view.history()->currentItem().url(), QUrl(Q(server.Url("/b"))));
}

TEST(BrowserView, WithNoDocumentTheDocumentCommandsDoNothing) {
    RecordingModalUi modalUi;
    // A file name is ready in case the save command asks for one. It must still be in the queue at
    // the end: a size of 0 there would mean the dialog had been opened.
    modalUi.fileAnswers.push_back(QStringLiteral("/nonexistent/never-used"));
    ViewInWindow shown(modalUi);
    CQuorinView& view = *shown.view;
    auto shownText = Record(&view, &CQuorinView::propertiesShown);
    view.OnFileProperties();
    view.OnViewSource();
    view.OnEditFind();
    view.OnFileSaveAs();
    view.OnFilePrint();
    view.OnFilePageSetup();
    view.OnEditCopy();
    view.OnZoom(4);
    // Some commands do their work from the event loop, so anything they wrongly started gets time
    // to show before the checks.
    Pump(300);
    EXPECT_TRUE(shownText->isEmpty());
    EXPECT_TRUE(modalUi.boxes.empty());
    EXPECT_EQ(modalUi.dialogRuns, 0);
    EXPECT_EQ(modalUi.fileAnswers.size(), 1u);
    // The find box is created on first use, so a null pointer shows that the command stopped
    // before making one.
    EXPECT_EQ(view.FindDialog(), nullptr);
    EXPECT_EQ(view.Page()->LastSourceWindow(), nullptr);
}

}  // namespace
