// The history of visited pages on real pages served on 127.0.0.1: rows
// written as pages load, counted, searched, completed and deleted; a damaged
// database moved aside and started again; a folder that cannot be written
// keeping the browser working.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "browser/CQuorinView.h"
#include "browser/HistoryStore.h"
#include "browser/PageHistory.h"
#include "browser/PageWaits.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingModalUi.h"
#include "support/TempDir.h"

namespace {

using browser::HistoryEntry;
using browser::HistoryStore;
using namespace testsupport;

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string Page(const std::string& title) {
    return "<html><head><title>" + title + "</title></head><body>" + title + "</body></html>";
}

QStringList Addresses(const std::vector<HistoryEntry>& rows) {
    QStringList list;
    for (const HistoryEntry& e : rows) list << e.address;
    return list;
}

const HistoryEntry* Find(const std::vector<HistoryEntry>& rows, const QString& address) {
    for (const HistoryEntry& e : rows) {
        if (e.address == address) return &e;
    }
    return nullptr;
}

class HistoryOnPages : public ::testing::Test {
protected:
    void SetUp() override {
        server.Route("/news", {200, "text/html; charset=utf-8", Page("今日新闻")});
        server.Route("/sport", {200, "text/html; charset=utf-8", Page("Sport results")});
        server.Route("/gone", {404, "text/html", Page("missing")});
        new browser::PageHistory(store, shown.view);
    }
    QString Url(const std::string& path) { return Q(server.Url(path)); }
    void Visit(const QString& url) {
        const int before = store.Count();
        const auto visits = visitsSeen;
        LoadAndWait(*shown.view, url);
        // The row is written as the load finishes; the title may follow.
        WaitUntil([&] { return visitsSeen > visits || store.Count() > before; }, 5000);
    }

    TempDir dir;
    LocalHttpServer server;
    HistoryStore store{Q(dir.File("profile/history.sqlite"))};
    int visitsSeen = 0;
    QMetaObject::Connection counting =
        QObject::connect(&store, &HistoryStore::changed, [this] { ++visitsSeen; });
    RecordingModalUi modalUi;
    ViewInWindow shown{modalUi};
};

TEST_F(HistoryOnPages, VisitsAreCountedWithTitlesAndSearchedAndDeleted) {
    ASSERT_TRUE(store.IsOpen());
    Visit(Url("/news"));
    Visit(Url("/sport"));
    Visit(Url("/news"));
    // A page that is not found is still a page the user saw; a local file
    // and a tree page are the user's documents and not recorded.
    const std::string local = dir.Write("local.html", Page("local"));
    LoadAndWait(*shown.view, Q(local));

    ASSERT_TRUE(WaitUntil([&] {
        const auto rows = store.Search(QString());
        const HistoryEntry* news = Find(rows, Url("/news"));
        return news && news->visitCount == 2 && news->title == QStringLiteral("今日新闻");
    })) << Addresses(store.Search(QString())).join(u' ').toStdString();
    const auto rows = store.Search(QString());
    EXPECT_EQ(rows.size(), 2u) << Addresses(rows).join(u' ').toStdString();
    EXPECT_EQ(rows.front().address, Url("/news")) << "newest first";
    const HistoryEntry* sport = Find(rows, Url("/sport"));
    ASSERT_NE(sport, nullptr);
    EXPECT_EQ(sport->visitCount, 1);
    EXPECT_EQ(sport->title, QStringLiteral("Sport results"));
    EXPECT_LE(rows.front().lastVisit.secsTo(QDateTime::currentDateTimeUtc()), 60);

    struct Case {
        const char* name;
        QString text;
        QStringList found;
    };
    const Case cases[] = {
        {"a Chinese word of a title", QStringLiteral("新闻"), {Url("/news")}},
        {"a title word in another case", QStringLiteral("RESULTS"), {Url("/sport")}},
        {"part of an address", QStringLiteral("/spo"), {Url("/sport")}},
        {"LIKE's wildcards are plain text", QStringLiteral("%"), {}},
        {"nothing", QStringLiteral("没有这个"), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Addresses(store.Search(c.text)).join(u' ').toStdString(),
                  c.found.join(u' ').toStdString())
            << c.name;
    }

    ASSERT_TRUE(store.Delete({sport->id}));
    EXPECT_EQ(Addresses(store.Search(QString())), QStringList{Url("/news")});
    ASSERT_TRUE(store.ClearHistory());
    EXPECT_EQ(store.Count(), 0);
}

// A page without a title (a feed's XML, a picture) is a visit too; the
// engine reports its title as a null text, which the store must not refuse.
TEST(HistoryStore, APageWithoutATitleIsRecorded) {
    TempDir dir;
    HistoryStore store(Q(dir.File("history.sqlite")));
    QStringList problems;
    QObject::connect(&store, &HistoryStore::problem,
                     [&](const QString& text) { problems << text; });
    store.RecordVisit(QUrl(QStringLiteral("http://127.0.0.1:8765/d.xml")), QString());
    store.RecordVisit(QUrl(QStringLiteral("http://127.0.0.1:8765/d.xml")), QString());
    EXPECT_EQ(store.Count(), 1);
    EXPECT_EQ(Addresses(store.Search(QStringLiteral("d.xml"))),
              QStringList{QStringLiteral("http://127.0.0.1:8765/d.xml")});
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

TEST(HistoryStore, AddressesAreStoredWithoutPasswords) {
    TempDir dir;
    HistoryStore store(Q(dir.File("history.sqlite")));
    store.RecordVisit(QUrl(QStringLiteral("https://anna:secret@example.com/inbox")), "Inbox");
    store.RecordVisit(QUrl(QStringLiteral("about:blank")), "blank");
    store.RecordVisit(QUrl(QStringLiteral("file:///tmp/a.html")), "file");
    EXPECT_EQ(Addresses(store.Search(QString())),
              QStringList{QStringLiteral("https://example.com/inbox")});
    QFile file(Q(dir.File("history.sqlite")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QFile wal(Q(dir.File("history.sqlite-wal")));
    wal.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll() + wal.readAll();
    EXPECT_FALSE(bytes.contains("secret"));
    EXPECT_FALSE(bytes.contains("anna"));
}

TEST(HistoryStore, CompletionPutsAddressBeginningsFirstThenVisitsThenRecency) {
    TempDir dir;
    HistoryStore store(Q(dir.File("history.sqlite")));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto visit = [&](const char* url, const char* title, int times, int minutesAgo) {
        for (int i = 0; i < times; ++i) {
            store.RecordVisit(QUrl(QString::fromLatin1(url)), QString::fromUtf8(title),
                              now.addSecs(-60 * minutesAgo));
        }
    };
    visit("https://www.github.com/", "GitHub", 5, 10);
    visit("https://gitlab.com/", "GitLab", 9, 5);
    visit("https://news.example/git-tips", "Tips", 20, 1);
    visit("https://example.org/", "学习 git 的书", 1, 1);
    visit("https://gist.github.com/", "Gists", 1, 0);

    struct Case {
        const char* name;
        QString text;
        QStringList expected;
    };
    const Case cases[] = {
        {"prefix without scheme and www., by visits; then inside",
         QStringLiteral("git"),
         {QStringLiteral("https://gitlab.com/"), QStringLiteral("https://www.github.com/"),
          QStringLiteral("https://news.example/git-tips"),
          QStringLiteral("https://gist.github.com/"), QStringLiteral("https://example.org/")}},
        {"typed with its scheme",
         QStringLiteral("https://gitl"),
         {QStringLiteral("https://gitlab.com/")}},
        {"two visits of equal count: the newer first",
         QStringLiteral("学习"),
         {QStringLiteral("https://example.org/")}},
        {"nothing for blank text", QStringLiteral("   "), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Addresses(store.Complete(c.text, 10)).join(u' ').toStdString(),
                  c.expected.join(u' ').toStdString())
            << c.name;
    }
    EXPECT_EQ(store.Complete(QStringLiteral("git"), 2).size(), 2u);
}

TEST(HistoryStore, ADamagedDatabaseIsMovedAsideAndStartedAgain) {
    struct Case {
        const char* name;
        QByteArray content;
    };
    QByteArray header("SQLite format 3");
    header.append('\0');
    const Case cases[] = {
        {"not a database", QByteArray("this is no database at all\n").repeated(200)},
        {"a database header over garbage", header + QByteArray(8192, '\x5a')},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const QString path = Q(dir.File("history.sqlite"));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        HistoryStore store(path);
        EXPECT_TRUE(store.IsOpen()) << c.name;
        EXPECT_TRUE(store.OpenProblem().contains(QStringLiteral("已损坏")))
            << c.name << ": " << store.OpenProblem().toStdString();
        QFile aside(path + QStringLiteral(".damaged"));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(aside.readAll(), c.content) << c.name << ": the damaged file is kept as it was";
        store.RecordVisit(QUrl(QStringLiteral("https://example.com/")), QStringLiteral("E"));
        EXPECT_EQ(store.Count(), 1) << c.name;
    }
}

TEST(HistoryStore, ProblemsAreReportedOnceAndBrowsingGoesOn) {
    TempDir dir;
    // A folder that cannot be made: its parent is a file.
    dir.Write("blocked", "a file, not a folder");
    RecordingModalUi modalUi;
    ViewInWindow shown(modalUi);
    auto* store = new HistoryStore(Q(dir.File("blocked/sub/history.sqlite")), shown.view);
    EXPECT_FALSE(store->IsOpen());
    EXPECT_FALSE(store->OpenProblem().isEmpty());
    int problems = 0;
    QObject::connect(store, &HistoryStore::problem, [&] { ++problems; });
    new browser::PageHistory(*store, shown.view);
    LocalHttpServer server;
    server.Route("/a", {200, "text/html", Page("A")});
    server.Route("/b", {200, "text/html", Page("B")});
    EXPECT_EQ(LoadAndWait(*shown.view, Q(server.Url("/a"))), Q(server.Url("/a")));
    EXPECT_EQ(LoadAndWait(*shown.view, Q(server.Url("/b"))), Q(server.Url("/b")));
    EXPECT_EQ(problems, 0) << "a store that never opened said so once, when opening";
    EXPECT_EQ(store->Count(), 0);
    EXPECT_TRUE(store->Search(QString()).empty());
    EXPECT_TRUE(store->Complete(QStringLiteral("a"), 5).empty());
}

// Makes a folder and what it holds read-only for as long as it lives, for
// root too (the immutable attribute binds root; file modes do not).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::vector<std::string> paths) : m_paths(std::move(paths)) {
        m_made = true;
        for (const std::string& p : m_paths) m_made = m_made && SetImmutable(p, true);
    }
    ~ReadOnlyFolder() {
        for (const std::string& p : m_paths) SetImmutable(p, false);
    }
    bool Made() const { return m_made; }

private:
    static bool SetImmutable(const std::string& path, bool on) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }
    std::vector<std::string> m_paths;
    bool m_made = false;
};

TEST(HistoryStore, AReadOnlyFolderKeepsItsHistoryAndTheBrowserWorking) {
    TempDir dir;
    const std::string folder = dir.File("profile");
    const QString path = Q(folder + "/history.sqlite");
    {
        HistoryStore before(path);
        before.RecordVisit(QUrl(QStringLiteral("https://example.com/kept")), QStringLiteral("K"));
    }
    const QByteArray kept = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    ASSERT_FALSE(kept.isEmpty());
    for (const char* extra : {"-wal", "-shm"}) QFile::remove(path + QString::fromLatin1(extra));
    ReadOnlyFolder readOnly({folder + "/history.sqlite", folder});
    if (!readOnly.Made()) GTEST_SKIP() << "this file system cannot make a folder read-only";

    RecordingModalUi modalUi;
    ViewInWindow shown(modalUi);
    auto* store = new HistoryStore(path, shown.view);
    int problems = 0;
    QObject::connect(store, &HistoryStore::problem, [&] { ++problems; });
    new browser::PageHistory(*store, shown.view);
    LocalHttpServer server;
    server.Route("/a", {200, "text/html", Page("A")});
    server.Route("/b", {200, "text/html", Page("B")});
    EXPECT_EQ(LoadAndWait(*shown.view, Q(server.Url("/a"))), Q(server.Url("/a")));
    EXPECT_EQ(LoadAndWait(*shown.view, Q(server.Url("/b"))), Q(server.Url("/b")));
    // Whether SQLite could open it for reading or not at all, it was said
    // once at most, and the file was neither moved aside nor changed.
    EXPECT_LE(problems + (store->OpenProblem().isEmpty() ? 0 : 1), 1);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".damaged")));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kept);
}

TEST(HistoryStore, AFailedWriteIsReportedOnce) {
    TempDir dir;
    const QString path = Q(dir.File("history.sqlite"));
    HistoryStore store(path);
    ASSERT_TRUE(store.IsOpen());
    int problems = 0;
    QObject::connect(&store, &HistoryStore::problem, [&] { ++problems; });
    // Another program holds the write lock (an exclusive transaction on the
    // same file): our writes fail, and the browser must not wait for it.
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "blocker");
        other.setDatabaseName(path);
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        for (int i = 0; i < 3; ++i) {
            store.RecordVisit(QUrl(QStringLiteral("https://example.com/%1").arg(i)), "x");
        }
        EXPECT_EQ(problems, 1);
        ASSERT_TRUE(q.exec(QStringLiteral("ROLLBACK")));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("blocker"));
    store.RecordVisit(QUrl(QStringLiteral("https://example.com/after")), "y");
    EXPECT_EQ(store.Count(), 1);
}

}  // namespace
