// Downloads on real pages from the loopback server: a file lands whole in the
// download folder, a taken name gets a number, a cancelled download leaves
// nothing, a server's hostile name lands as a safe one, 保存链接 and the
// AskWhereToSave question take the same path.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <random>

#include "browser/BrowserProfile.h"
#include "browser/CQuorinView.h"
#include "browser/DownloadFileName.h"
#include "browser/DownloadManager.h"
#include "browser/PageWaits.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingModalUi.h"
#include "support/TempDir.h"

namespace {

using namespace testsupport;
using browser::DownloadManager;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The fixed seed gives the same bytes on each run, so a failing comparison can be repeated. Each
// call of the generator gives one byte, its low eight bits, and zero bytes occur among them, so a
// body cut at a zero or changed as text would not compare equal.
std::string RandomBytes(size_t size) {
    std::mt19937 random(42);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = char(random() & 0xFF);
    return bytes;
}

// A file that cannot be opened reads as empty, the same as an empty file. The tests therefore
// compare with content that is not empty, and a missing file fails them.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The attachment disposition is what makes the engine download the reply instead of showing it, so
// a plain navigation is enough to start a download.
Reply Attachment(std::string body, const std::string& disposition, size_t chunk = 64 * 1024) {
    Reply reply = Reply::Chunked(std::move(body), chunk);
    reply.headers.push_back({"Content-Disposition", disposition});
    return reply;
}

// A browser pane, a downloads manager on its profile, an empty download
// folder of the test's private home.
class Downloads : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings must exist before the manager, which is handed a reference to them.
        settings = std::make_unique<QSettings>(Q(settingsDir.File("s.ini")), QSettings::IniFormat);
        manager = std::make_unique<DownloadManager>(pane.view->page()->profile(), ui, *settings,
                                                    &pane.window);
        folder = DownloadManager::DownloadFolder();
        // The tests compare the folder's whole list of entries, so whatever an earlier run left
        // there goes first and the folder is made again, empty.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    }
    // Downloads a test left open, a stalled one for instance, are cancelled and given time to stop
    // while the page, its profile and the settings still exist. Only then is the manager
    // destroyed.
    void TearDown() override {
        for (QWebEngineDownloadRequest* d : manager->Downloads()) {
            if (!d->isFinished()) d->cancel();
        }
        WaitUntil([&] { return manager->RunningCount() == 0; });
        manager.reset();
    }

    // Opens `path` of the server and waits for the download it starts.
    QWebEngineDownloadRequest* StartDownload(const std::string& path) {
        // Finished downloads stay in the manager's list, so the wait is for the list to grow and
        // not for it to be filled. In a test's second call the count before is 1 and the wait ends
        // at 2. The result is null if no download appears, which callers check before using it.
        const int before = int(manager->Downloads().size());
        pane.view->Navigate2(Q(server.Url(path)));
        if (!WaitUntil([&] { return manager->Downloads().size() > before; })) return nullptr;
        return manager->Downloads().last();
    }
    // A cancelled download counts as finished too, so a test that cares how it ended checks the
    // state or the file as well.
    bool WaitFinished(QWebEngineDownloadRequest* download) {
        return WaitUntil([&] { return download->isFinished(); });
    }
    // Hidden entries are listed, so a leftover whose name starts with a dot also fails a
    // comparison. An empty folder gives an empty list, without the two dot entries.
    QStringList FolderEntries() const {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }

    // Members are built in this order and destroyed in reverse. The pane takes the modal UI when
    // it is built, so that stands before it, and the settings folder outlives the settings, which
    // may still write their file when destroyed.
    LocalHttpServer server;
    RecordingModalUi ui;
    ViewInWindow pane{ui};
    TempDir settingsDir;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<DownloadManager> manager;
    QString folder;
};

TEST_F(Downloads, TheFolderIsTheUsersDownloadFolderInsideThePrivateHome) {
    EXPECT_EQ(folder, QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    // The slash keeps a sibling from passing: with a home of /tmp/h, the folder /tmp/h2/x starts
    // with the home's path but not with /tmp/h/.
    EXPECT_TRUE(folder.startsWith(QDir::homePath() + QLatin1Char('/'))) << folder.toStdString();
    EXPECT_NE(QDir(folder).absolutePath(), QDir::currentPath());
}

TEST_F(Downloads, AFiveMegabyteAttachmentLandsWholeAndIsListed) {
    const std::string body = RandomBytes(5 * 1024 * 1024);
    server.Route("/report.bin", Attachment(body, "attachment; filename=\"report.bin\""));
    QWebEngineDownloadRequest* download = StartDownload("/report.bin");
    ASSERT_NE(download, nullptr);
    EXPECT_EQ(manager->RunningCount(), 1);
    ASSERT_TRUE(WaitFinished(download));
    EXPECT_EQ(download->state(), QWebEngineDownloadRequest::DownloadCompleted);
    const QString path = QDir(folder).filePath(QStringLiteral("report.bin"));
    EXPECT_EQ(ReadAll(path), QByteArray::fromStdString(body));
    // The exact list also shows that the engine's partial file is gone once the download is
    // complete.
    EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("report.bin")});
    EXPECT_EQ(manager->RunningCount(), 0);
}

TEST_F(Downloads, ATakenNameGetsTheNextNumberAndTheOldFilesStay) {
    // With the plain name and number 1 both taken, the first free number is 2. It belongs before
    // the whole .tar.gz ending, not just before .gz.
    for (const char* taken : {"report.tar.gz", "report (1).tar.gz"}) {
        QFile file(QDir(folder).filePath(QString::fromUtf8(taken)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("mine");
    }
    server.Route("/r", Attachment("new bytes", "attachment; filename=\"report.tar.gz\""));
    QWebEngineDownloadRequest* download = StartDownload("/r");
    ASSERT_NE(download, nullptr);
    ASSERT_TRUE(WaitFinished(download));
    EXPECT_EQ(ReadAll(QDir(folder).filePath(QStringLiteral("report (2).tar.gz"))), "new bytes");
    EXPECT_EQ(ReadAll(QDir(folder).filePath(QStringLiteral("report.tar.gz"))), "mine");
    EXPECT_EQ(ReadAll(QDir(folder).filePath(QStringLiteral("report (1).tar.gz"))), "mine");
}

TEST_F(Downloads, TwoDownloadsOfOneNameAtOnceGetTwoFiles) {
    // At this rate 256 KiB take about half a second, so the first download is still running when
    // the second asks for the name. The file same.bin does not exist yet at that moment, so
    // looking for it on disk would not be enough to keep the two apart.
    Reply slow = Attachment(std::string(256 * 1024, 'a'), "attachment; filename=\"same.bin\"");
    slow.bytesPerSecond = 512 * 1024;
    server.Route("/a", slow);
    server.Route("/b", Attachment("second", "attachment; filename=\"same.bin\""));
    QWebEngineDownloadRequest* first = StartDownload("/a");
    QWebEngineDownloadRequest* second = StartDownload("/b");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(WaitFinished(first));
    ASSERT_TRUE(WaitFinished(second));
    EXPECT_EQ(ReadAll(QDir(folder).filePath(QStringLiteral("same.bin"))).size(), 256 * 1024);
    EXPECT_EQ(ReadAll(QDir(folder).filePath(QStringLiteral("same (1).bin"))), "second");
}

TEST_F(Downloads, ACancelledDownloadLeavesNoFile) {
    // A part of the file, then the server holds the rest back.
    Reply stall = Reply::Stall(256 * 1024, "application/octet-stream");
    stall.headers.push_back({"Content-Disposition", "attachment; filename=\"big.iso\""});
    server.Route("/big.iso", stall);
    QWebEngineDownloadRequest* download = StartDownload("/big.iso");
    ASSERT_NE(download, nullptr);
    // Cancelling before any data came would prove little: there must be a partial file to remove.
    ASSERT_TRUE(WaitUntil([&] { return download->receivedBytes() > 0; }));
    // The engine writes a running download beside its name, never to it.
    EXPECT_TRUE(QFileInfo::exists(
        DownloadManager::PartFileOf(QDir(folder).filePath(QStringLiteral("big.iso")))));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("big.iso"))));
    download->cancel();
    ASSERT_TRUE(WaitFinished(download));
    EXPECT_EQ(download->state(), QWebEngineDownloadRequest::DownloadCancelled);
    EXPECT_EQ(FolderEntries(), QStringList());
    EXPECT_EQ(manager->RunningCount(), 0);
}

TEST_F(Downloads, ADownloadCutShortByTheServerFailsAndLeavesNoFileUnderItsName) {
    // The server promises a megabyte and closes after 128 KiB, each time the
    // engine tries again.
    Reply cut{200, "application/octet-stream", std::string(128 * 1024, 'c')};
    cut.declaredLength = 1024 * 1024;
    cut.headers.push_back({"Content-Disposition", "attachment; filename=\"cut.bin\""});
    server.Route("/cut", cut);
    QWebEngineDownloadRequest* download = StartDownload("/cut");
    ASSERT_NE(download, nullptr);
    // The engine keeps such a download open to be resumed; it no longer runs.
    ASSERT_TRUE(WaitUntil([&] { return manager->RunningCount() == 0; }));
    // Waiting for the end of the download would not work here, since it stays open until the
    // cancel below. The reason is read before that cancel.
    EXPECT_NE(download->interruptReason(), QWebEngineDownloadRequest::NoReason);
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("cut.bin"))));
    download->cancel();
    ASSERT_TRUE(WaitFinished(download));
    EXPECT_EQ(FolderEntries(), QStringList());
}

struct HostileNameCase {
    const char* label;
    const char* disposition;
    // The one name expected in the folder afterwards, as UTF-8.
    const char* landsAs;
};

// Each disposition is the raw header value. In the backslash case the four in the source are two
// in the header, and the quoted form of the header reads those as one. The direction override
// would make the text after it display backwards, so that gpj.exe looks like exe.jpg; the mark
// must go while the real ending stays visible.
const HostileNameCase kHostileNames[] = {
    {"parent folders", "attachment; filename=\"../../x.txt\"", "x.txt"},
    {"a hidden file", "attachment; filename=\".bashrc\"", "bashrc"},
    {"a path inside", "attachment; filename=\"a/b\"", "b"},
    {"backslashes", "attachment; filename=\"..\\\\..\\\\win.ini\"", "win.ini"},
    {"a direction override", "attachment; filename*=UTF-8''%E6%8A%A5%E5%91%8A%E2%80%AEgpj.exe",
     "报告gpj.exe"},
    {"Chinese kept", "attachment; filename*=UTF-8''%E5%B9%B4%E6%8A%A5%202026.pdf", "年报 2026.pdf"},
};

TEST_F(Downloads, AServersHostileNameLandsAsASafeNameInTheFolder) {
    const QString home = QDir::homePath();
    const QStringList homeBefore = QDir(home).entryList(QDir::AllEntries | QDir::Hidden);
    for (const HostileNameCase& c : kHostileNames) {
        SCOPED_TRACE(c.label);
        // The route is replaced for each case and the body is the case's label, so the content
        // shows that the file comes from this case's reply.
        server.Route("/hostile", Attachment(c.label, c.disposition));
        QWebEngineDownloadRequest* download = StartDownload("/hostile");
        ASSERT_NE(download, nullptr);
        ASSERT_TRUE(WaitFinished(download));
        EXPECT_EQ(FolderEntries(), QStringList{QString::fromUtf8(c.landsAs)});
        EXPECT_EQ(ReadAll(QDir(folder).filePath(QString::fromUtf8(c.landsAs))), c.label);
        // The folder is emptied between cases, so that each one can expect a single entry.
        for (const QString& name : FolderEntries()) QFile::remove(QDir(folder).filePath(name));
    }
    // Nothing landed beside the folder, in the home or above it.
    EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::Hidden), homeBefore);
    EXPECT_FALSE(QFileInfo::exists(QDir(home).filePath(QStringLiteral("x.txt"))));
}

TEST_F(Downloads, AskWhereToSaveTakesTheAnswerOrCancels) {
    // The manager already exists, so this also checks that it reads the setting when a download
    // comes and not just when it is built.
    settings->setValue(QLatin1String(DownloadManager::kAskWhereToSaveKey), true);
    TempDir chosen;
    server.Route("/f", Attachment("asked", "attachment; filename=\"f.txt\""));
    ui.fileAnswers.push_back(Q(chosen.File("elsewhere.txt")));
    QWebEngineDownloadRequest* download = StartDownload("/f");
    ASSERT_NE(download, nullptr);
    ASSERT_TRUE(WaitFinished(download));
    EXPECT_EQ(ReadAll(Q(chosen.File("elsewhere.txt"))), "asked");
    EXPECT_EQ(FolderEntries(), QStringList());

    // No answer: the user cancelled the dialog, and nothing is downloaded.
    const int requestsBefore = int(server.RequestCount("/f"));
    // StartDownload would not do here: it waits for a new entry in the list, and a refused
    // download adds none. The sign to wait for is the second run of the dialog, the first being
    // the one answered above.
    pane.view->Navigate2(Q(server.Url("/f?again")));
    // The server answers; the question is asked while the engine waits.
    ASSERT_TRUE(WaitUntil([&] { return ui.fileDialogRuns == 2; }));
    EXPECT_GT(int(server.RequestCount("/f")), requestsBefore);
    EXPECT_EQ(manager->Downloads().size(), 1);
    EXPECT_EQ(FolderEntries(), QStringList());
}

// Right-clicks the element `id` as the user would and waits for the engine's
// context menu on it.
bool OpenContextMenuOn(browser::CQuorinView& view, const QString& id) {
    // The script gives the element's centre relative to the visible page: a box at left 8, top 10,
    // 80 wide and 46 high gives (48, 33). If there is no such element the script fails, the list
    // is empty and the size check returns false.
    const QVariantList box =
        RunScript(view.page(), QStringLiteral("(function(){var r=document.getElementById('%1')"
                                              ".getBoundingClientRect();return [r.left+r.width/2,"
                                              "r.top+r.height/2];})()")
                                   .arg(id))
            .toList();
    if (box.size() != 2) return false;
    // The web view hands its input to an inner widget, its focus proxy. Mouse events sent to the
    // view itself would not reach the page.
    QWidget* target = view.focusProxy() ? view.focusProxy() : &view;
    const QPoint at(int(box[0].toDouble()), int(box[1].toDouble()));
    // The click is repeated because the page may not take input yet at the first one. A request
    // already held by the view ends the loop at once, so the view must not have had a context menu
    // before.
    for (int attempt = 0; attempt < 20 && !view.lastContextMenuRequest(); ++attempt) {
        QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at),
                            Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        for (QEvent* e : std::initializer_list<QEvent*>{&press, &release, &menu}) {
            // Events made in code do not count as coming from the window system; this marks them
            // as if they did. They live on the stack, so they are delivered directly by notify and
            // never posted, which would take ownership of them.
            QSpontaneKeyEvent::setSpontaneous(e);
            QCoreApplication::instance()->notify(target, e);
        }
        WaitUntil([&] { return view.lastContextMenuRequest() != nullptr; }, 1000);
    }
    return view.lastContextMenuRequest() != nullptr;
}

TEST_F(Downloads, SaveLinkFromThePageMenuTakesTheSamePath) {
    server.Route("/page", {200, "text/html; charset=utf-8",
                           "<html><body><a id='l' href='/plain.txt' "
                           "style='font-size:40px'>文件</a></body></html>"});
    // Opened as a link, it would be shown: only 保存链接 downloads it.
    server.Route("/plain.txt", {200, "text/plain; charset=utf-8", "saved through the menu"});
    ASSERT_EQ(LoadAndWait(*pane.view, Q(server.Url("/page"))), Q(server.Url("/page")));
    ASSERT_TRUE(OpenContextMenuOn(*pane.view, QStringLiteral("l")));
    EXPECT_EQ(pane.view->lastContextMenuRequest()->linkUrl(), QUrl(Q(server.Url("/plain.txt"))));
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMenu*>(w)) w->close();
    }
    // The action works on the link of the last context menu request, so the right click has to
    // come first.
    pane.view->page()->triggerAction(QWebEnginePage::DownloadLinkToDisk);
    ASSERT_TRUE(WaitUntil([&] { return !manager->Downloads().isEmpty(); }));
    QWebEngineDownloadRequest* download = manager->Downloads().last();
    ASSERT_TRUE(WaitFinished(download));
    EXPECT_EQ(ReadAll(QDir(folder).filePath(QStringLiteral("plain.txt"))),
              "saved through the menu");
}

TEST_F(Downloads, SaveAsProposesAFreeNameInTheDownloadFolderAndIsListed) {
    server.Route("/doc.html",
                 {200, "text/html; charset=utf-8", "<html><body>保存我</body></html>"});
    ASSERT_EQ(LoadAndWait(*pane.view, Q(server.Url("/doc.html"))), Q(server.Url("/doc.html")));
    QFile taken(QDir(folder).filePath(QStringLiteral("doc.html")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    const QString target = QDir(folder).filePath(QStringLiteral("saved.html"));
    // The answer must be queued and the signal recorded before the call, because the dialog runs
    // inside it. The answer differs from the proposed name, so proposal and result can be told
    // apart.
    ui.fileAnswers.push_back(target);
    auto saved = Record(pane.view, &browser::CQuorinView::pageSaved);
    pane.view->OnFileSaveAs();
    ASSERT_EQ(ui.suggestedPaths.size(), 1u);
    EXPECT_EQ(ui.suggestedPaths[0], QDir(folder).filePath(QStringLiteral("doc (1).html")));
    ASSERT_TRUE(WaitUntil([&] { return !saved->isEmpty(); }));
    ASSERT_EQ(manager->Downloads().size(), 1);
    EXPECT_TRUE(manager->Downloads()[0]->isSavePageDownload());
    EXPECT_TRUE(QString::fromUtf8(ReadAll(target)).contains(QStringLiteral("保存我")));
    EXPECT_EQ(manager->RunningCount(), 0);
}

struct SafeNameCase {
    const char* label;
    const char* suggested;
    const char* safe;
};

// Dots and spaces at the ends go together, in whatever order they alternate: "name.txt. ." loses a
// dot, a space and a dot. When nothing is left, the name falls back to 下载. The control character
// literal is split because a hex escape takes in all the hex digits after it, and the b would
// become part of it.
const SafeNameCase kSafeNames[] = {
    {"plain", "a.pdf", "a.pdf"},
    {"parent folders", "../../etc/passwd", "passwd"},
    {"only dots", "..", "下载"},
    {"leading dots and spaces", " ..profile", "profile"},
    {"trailing dots", "name.txt. .", "name.txt"},
    {"control characters",
     "a\x01\x1f\x7f"
     "b.txt",
     "ab.txt"},
    {"a line break", "evil\nname.sh", "evilname.sh"},
    {"isolates", "x\u2066y\u2069.doc", "xy.doc"},
    {"Chinese and marks kept", "报告\u200F.docx", "报告\u200F.docx"},
    {"empty", "", "下载"},
};

TEST(SafeDownloadName, KeepsOneHarmlessNameOfTheFolder) {
    for (const SafeNameCase& c : kSafeNames) {
        EXPECT_EQ(browser::SafeDownloadName(QString::fromUtf8(c.suggested)).toStdString(), c.safe)
            << c.label;
    }
    // The limit counts bytes, not characters: 300 characters of three bytes each and the ending
    // make 904 bytes of UTF-8, while common Linux file systems allow 255 for a name.
    const QString longName = QString(300, QChar(u'长')) + QStringLiteral(".txt");
    EXPECT_LE(browser::SafeDownloadName(longName).toUtf8().size(), 255);
}

TEST(BrowserProfile, KeepsItsFilesInThePrivateXdgFoldersAndOnDisk) {
    QWebEngineProfile* profile = browser::AppProfile();
    EXPECT_FALSE(profile->isOffTheRecord());
    EXPECT_EQ(profile->storageName(), QStringLiteral("Vantiro"));
    // The expected paths are built from the environment, so both XDG variables must be set for
    // this test; an unset one would read as empty.
    EXPECT_EQ(profile->persistentStoragePath(), QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) +
                                                    QStringLiteral("/vantiro/browser"));
    EXPECT_EQ(profile->cachePath(), QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME")) +
                                        QStringLiteral("/vantiro/browser"));
    EXPECT_EQ(profile->httpCacheType(), QWebEngineProfile::DiskHttpCache);
    EXPECT_EQ(profile->persistentCookiesPolicy(), QWebEngineProfile::AllowPersistentCookies);
    RecordingModalUi ui;
    browser::CQuorinView view(ui);
    // A view built without a profile of its own must use this very object, or its cookies and
    // cache would be kept elsewhere.
    EXPECT_EQ(view.page()->profile(), profile);
}

}  // namespace
