// One owner per data folder, with real processes: the window holds the
// folder's lock, a second start on it brings that window forward, and every
// mode that writes the folder hands its work to the window, which answers as
// the mode alone would and keeps it when it closes. A lock of an ended
// process is taken over; a caller speaking nonsense does not hurt the window.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSysInfo>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/FolderOwner.h"
#include "app/HandOver.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using testsupport::LocalHttpServer;
using testsupport::ProgramRun;
using testsupport::Reply;
using testsupport::TempDir;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Waits for something another process does (a file appearing, a process
// ending), looking again every few milliseconds.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string SocketOf(const TempDir& folder) {
    return app::HandOverSocketPath(std::filesystem::canonical(folder.Path()).string());
}

std::string Rss(const std::string& title) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><item><title>" +
           title + "</title><link>http://e.test/1</link></item></channel></rss>";
}

// The window as a user starts it, on the offscreen platform.
class Window {
public:
    Window(const TempDir& folder, const std::string& configHome) : m_socket(SocketOf(folder)) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Q(configHome));
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(VANTIRO_BINARY), {"--data-dir", Q(folder.Path())});
        m_process.waitForStarted(30000);
    }
    ~Window() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }
    // Until its socket is there (it listens before its start is done);
    // false when it ended first.
    bool WaitUntilSocket() {
        return WaitUntil([&] {
                   return std::filesystem::exists(m_socket) ||
                          m_process.state() == QProcess::NotRunning;
               }) &&
               m_process.state() == QProcess::Running;
    }
    // Until its start is done and it answers second starts: work that comes
    // earlier waits for the start, so an answer means the start is over.
    bool WaitUntilListening() {
        if (!WaitUntilSocket()) return false;
        QLocalSocket socket;
        socket.connectToServer(QString::fromStdString(m_socket));
        if (!socket.waitForConnected(10000)) return false;
        socket.write("{\"vantiro\":1,\"mode\":\"activate\"}\n");
        QByteArray answer;
        while (!answer.contains("status") && socket.waitForReadyRead(30000)) {
            answer += socket.readAll();
        }
        return answer.contains("\"status\":0") && m_process.state() == QProcess::Running;
    }
    bool Running() const { return m_process.state() == QProcess::Running; }
    qint64 Pid() const { return m_process.processId(); }
    const std::string& Socket() const { return m_socket; }
    // Closes it as a session's end does; it saves what it holds first.
    int Close() {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(60000)) return -1;
        return m_process.exitCode();
    }
    std::string Errors() {
        if (m_process.state() == QProcess::NotRunning) m_process.waitForFinished(1000);
        return "exit " + std::to_string(m_process.exitCode()) + ": " +
               m_process.readAllStandardError().toStdString();
    }

private:
    std::string m_socket;
    QProcess m_process;
};

// The pid recorded in a folder's lock file; 0 when there is none.
qint64 LockOwner(const TempDir& folder) {
    std::istringstream lock(folder.Read(app::kFolderLockName));
    qint64 pid = 0;
    lock >> pid;
    return pid;
}

// The Title attributes of a document's items (and of their headlines), in
// document order.
std::vector<std::string> Titles(const std::string& xml, bool headlinesToo = false) {
    std::vector<std::string> titles;
    const std::regex title(headlinesToo ? "<(?:TreeNode|Desc)\\b[^>]*?\\bTitle=\"([^\"]*)\""
                                        : "<TreeNode\\b[^>]*?\\bTitle=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), title);
         it != std::sregex_iterator(); ++it) {
        titles.push_back((*it)[1]);
    }
    return titles;
}

std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
        text.replace(at, from.size(), to);
    }
    return text;
}

class FolderOwner : public ::testing::Test {
protected:
    // A data folder whose first item holds five feeds of the loopback server,
    // the last two in a folder inside a folder: a refresh reaches them too.
    void Fill(const TempDir& folder) {
        std::string feeds;
        for (int i = 1; i <= 5; ++i) {
            if (i == 4) feeds += "<TreeNode Title=\"文件夹\"><TreeNode Title=\"里面\">";
            feeds += "<TreeNode Title=\"源" + std::to_string(i) + "\" Rss=\"" +
                     server.Url("/feed" + std::to_string(i)) + "\"/>";
        }
        feeds += "</TreeNode></TreeNode>";
        folder.Write(
            "index.xml",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree><TreeNode Title=\"新闻订阅\">" +
                feeds + "</TreeNode><TreeNode Title=\"收藏\"/></Tree>");
        std::filesystem::create_directories(folder.File("fav"));
        // Fresh copies: the window's start downloads nothing.
        for (int i = 1; i <= 5; ++i) {
            const std::string n = std::to_string(i);
            folder.Write("rss/源" + n + ".xml",
                         "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree Type=\"rss\" BaseURL=\"" +
                             server.Url("/feed" + n) + "\"><TreeNode Title=\"旧" + n +
                             "\"/></Tree>");
        }
    }
    // Makes the copies due: a feed of an ordinary document after minutes.
    void Age(const TempDir& folder) {
        for (int i = 1; i <= 5; ++i) folder.SetAge("rss/源" + std::to_string(i) + ".xml", 600);
    }
    void ServeFeeds(int status) {
        for (int i = 1; i <= 5; ++i) {
            server.Route("/feed" + std::to_string(i),
                         Reply{status, "text/xml", Rss("头条" + std::to_string(i))});
        }
        for (int i = 1; i <= 3; ++i) {
            server.Route("/new" + std::to_string(i),
                         Reply{status, "text/xml", Rss("新头条" + std::to_string(i))});
        }
    }
    std::string WriteOpml() {
        std::string outlines;
        for (int i = 1; i <= 3; ++i) {
            outlines += "<outline type=\"rss\" text=\"新源" + std::to_string(i) + "\" xmlUrl=\"" +
                        server.Url("/new" + std::to_string(i)) + "\"/>";
        }
        return files.Write("feeds.opml",
                           "<?xml version=\"1.0\"?><opml version=\"2.0\"><head><title>我的订阅"
                           "</title></head><body>" +
                               outlines + "</body></opml>");
    }
    ProgramRun Run(const TempDir& folder, QStringList arguments) {
        arguments << "--data-dir" << Q(folder.Path());
        return testsupport::RunVantiro(arguments, config.Path(),
                                       {{"QT_QPA_PLATFORM", "offscreen"}});
    }

    LocalHttpServer server;
    TempDir files;
    TempDir config;
};

TEST_F(FolderOwner, ASecondStartBringsTheFirstWindowForwardAndAnotherFolderGetsItsOwn) {
    ServeFeeds(200);
    TempDir first, second;
    Fill(first);
    Fill(second);
    Window window(first, config.Path());
    ASSERT_TRUE(window.WaitUntilListening()) << window.Errors();
    EXPECT_EQ(LockOwner(first), window.Pid());

    // It ends once the first window has answered (it waits for that answer),
    // without a window of its own.
    const ProgramRun again = Run(first, {});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(window.Running());
    EXPECT_EQ(LockOwner(first), window.Pid());

    Window other(second, config.Path());
    ASSERT_TRUE(other.WaitUntilListening()) << other.Errors();
    EXPECT_NE(other.Socket(), window.Socket());
    EXPECT_EQ(LockOwner(second), other.Pid());
    EXPECT_TRUE(window.Running());

    EXPECT_EQ(window.Close(), 0);
    EXPECT_EQ(other.Close(), 0);
    EXPECT_FALSE(std::filesystem::exists(first.File(app::kFolderLockName)));
}

struct HandOverCase {
    const char* name;
    QStringList arguments;  // FILE stands for the file to import
    const char* file;       // "opml", "bookmarks" or none
    // The headlines recorded must match too. Not for feeds imported into the
    // window: it fetches their headlines at once, as for a feed of its own.
    bool headlines;
    size_t outLines;  // what the mode prints alone, as a check that it did its work
};

// Each writing mode run against a window gives what it gives alone, and the
// documents the window writes at closing keep its work.
TEST_F(FolderOwner, WritingModesHandTheirWorkToTheWindowAndAnswerAsAlone) {
    const std::string bookmarks = std::string(VANTIRO_TEST_FIXTURES) + "/exchange/firefox.html";
    const HandOverCase cases[] = {
        {"OPML into 新闻订阅", {"--import-opml", "FILE", "--into", "news"}, "opml", false, 1},
        {"OPML into a new favourites document", {"--import-opml", "FILE"}, "opml", true, 1},
        {"bookmarks", {"--import-bookmarks", "FILE"}, "bookmarks", true, 1},
        {"refresh", {"--refresh"}, "", true, 5},
    };
    for (const HandOverCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(c.file) == "opml" ? WriteOpml() : bookmarks;
        QStringList arguments = c.arguments;
        arguments.replaceInStrings(QStringLiteral("FILE"), Q(file));

        ServeFeeds(200);
        TempDir alone;
        Fill(alone);
        Age(alone);
        const ProgramRun byItself = Run(alone, arguments);

        // The window judged its copies fresh as it started; now they are as
        // due as those of the folder above.
        TempDir owned;
        Fill(owned);
        Window window(owned, config.Path());
        ASSERT_TRUE(window.WaitUntilListening()) << window.Errors();
        Age(owned);
        const ProgramRun handedOver = Run(owned, arguments);

        EXPECT_EQ(byItself.status, 0) << byItself.err;
        EXPECT_EQ(SortedLines(byItself.out).size(), c.outLines) << byItself.out;
        EXPECT_EQ(handedOver.status, byItself.status) << handedOver.err;
        EXPECT_EQ(SortedLines(Replace(handedOver.out, owned.Path(), "DIR")),
                  SortedLines(Replace(byItself.out, alone.Path(), "DIR")));
        EXPECT_EQ(SortedLines(Replace(handedOver.err, owned.Path(), "DIR")),
                  SortedLines(Replace(byItself.err, alone.Path(), "DIR")));
        EXPECT_TRUE(window.Running()) << window.Errors();

        ASSERT_EQ(window.Close(), 0);
        EXPECT_EQ(Titles(owned.Read("index.xml"), c.headlines),
                  Titles(alone.Read("index.xml"), c.headlines))
            << owned.Read("index.xml");
        for (const auto& entry : std::filesystem::directory_iterator(alone.File("fav"))) {
            const std::string name = "fav/" + entry.path().filename().string();
            EXPECT_EQ(Titles(owned.Read(name)), Titles(alone.Read(name))) << name;
        }
    }
}

TEST_F(FolderOwner, TheFeedsImportedIntoARunningWindowOutliveItsClosing) {
    ServeFeeds(200);
    TempDir folder;
    Fill(folder);
    Window window(folder, config.Path());
    ASSERT_TRUE(window.WaitUntilListening()) << window.Errors();
    const ProgramRun import = Run(folder, {"--import-opml", Q(WriteOpml()), "--into", "news"});
    ASSERT_EQ(import.status, 0) << import.err;
    EXPECT_EQ(import.out, "已加入 3 个订阅源, 0 个已在新闻订阅中, 0 个略去\n");
    // The window gets their headlines as for a feed of its own.
    EXPECT_TRUE(server.WaitForRequests("/new3", 1, std::chrono::seconds(60)));
    ASSERT_EQ(window.Close(), 0);
    const std::string index = folder.Read("index.xml");
    for (const char* title : {"源1", "源5", "新源1", "新源2", "新源3"}) {
        EXPECT_NE(index.find(std::string("Title=\"") + title + "\""), std::string::npos)
            << title << "\n"
            << index;
    }
}

// A lock file as a window that was killed leaves it.
void WriteStaleLock(const TempDir& folder) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    folder.Write(app::kFolderLockName, std::to_string(child) + "\n" + app::kWindowProgramName +
                                           "\n" + QSysInfo::machineHostName().toStdString() + "\n");
}

TEST_F(FolderOwner, ALockOfAnEndedProcessIsTakenOver) {
    ServeFeeds(200);
    TempDir folder;
    Fill(folder);
    WriteStaleLock(folder);
    const ProgramRun import = Run(folder, {"--import-opml", Q(WriteOpml()), "--into", "news"});
    EXPECT_EQ(import.status, 0) << import.err;
    // Five feeds in 新闻订阅 and its two folders, 收藏, and the three imported.
    EXPECT_EQ(Titles(folder.Read("index.xml")).size(), 12u);
    EXPECT_FALSE(std::filesystem::exists(folder.File(app::kFolderLockName)));

    WriteStaleLock(folder);
    Window window(folder, config.Path());
    ASSERT_TRUE(window.WaitUntilListening()) << window.Errors();
    EXPECT_EQ(LockOwner(folder), window.Pid());
    EXPECT_EQ(window.Close(), 0);
}

// While a mode without a window has the folder, neither a second writer nor
// a window writes under it: each says so and changes nothing.
TEST_F(FolderOwner, WhileAModeHoldsTheFolderOthersAreRefused) {
    ServeFeeds(200);
    TempDir folder;
    Fill(folder);
    const std::string index = folder.Read("index.xml");
    QLockFile lock(Q(folder.File(app::kFolderLockName)));
    ASSERT_TRUE(lock.tryLock(0));

    const ProgramRun import = Run(folder, {"--import-opml", Q(WriteOpml()), "--into", "news"});
    EXPECT_EQ(import.status, 1);
    EXPECT_NE(import.err.find("正被另一个 vantiro"), std::string::npos) << import.err;
    const ProgramRun window = Run(folder, {});
    EXPECT_EQ(window.status, 1);
    EXPECT_NE(window.err.find("正被另一个 vantiro"), std::string::npos) << window.err;
    EXPECT_EQ(folder.Read("index.xml"), index);
    EXPECT_FALSE(std::filesystem::exists(SocketOf(folder)));
}

// A window that does not answer (stopped here) gets no work: the mode gives
// up, and the window, running again, does not do it later either.
TEST_F(FolderOwner, AWindowThatDoesNotAnswerIsGivenNothing) {
    ServeFeeds(200);
    TempDir folder;
    Fill(folder);
    const std::vector<std::string> before = Titles(folder.Read("index.xml"));
    Window window(folder, config.Path());
    ASSERT_TRUE(window.WaitUntilListening()) << window.Errors();
    ASSERT_EQ(::kill(static_cast<pid_t>(window.Pid()), SIGSTOP), 0);
    const ProgramRun import = Run(folder, {"--import-opml", Q(WriteOpml()), "--into", "news"});
    ::kill(static_cast<pid_t>(window.Pid()), SIGCONT);
    EXPECT_EQ(import.status, 1);
    EXPECT_NE(import.err.find("没有及时应答"), std::string::npos) << import.err;
    EXPECT_EQ(import.out, "");
    // Answering again, and still the owner.
    EXPECT_EQ(Run(folder, {}).status, 0);
    ASSERT_EQ(window.Close(), 0);
    EXPECT_EQ(Titles(folder.Read("index.xml")), before);
    EXPECT_TRUE(std::filesystem::is_empty(folder.File("fav")));
}

struct GarbageCase {
    const char* name;
    std::string bytes;
};

// A broken index.xml holds the window's start in its message box. A second
// start made meanwhile finds the window listening, and is answered once the
// message is closed (here by the session's end, which closes it).
TEST_F(FolderOwner, ASecondStartDuringTheStartUpMessageIsAnsweredWhenTheStartGoesOn) {
    TempDir folder;
    folder.Write("index.xml", "<?xml version=\"1.0\"?><Tree><TreeNode Title=\"断");
    Window window(folder, config.Path());
    ASSERT_TRUE(window.WaitUntilSocket()) << window.Errors();
    QLocalSocket socket;
    socket.connectToServer(Q(window.Socket()));
    ASSERT_TRUE(socket.waitForConnected(10000));
    const QByteArray activate = "{\"vantiro\":1,\"mode\":\"activate\"}\n";
    socket.write(activate);
    ASSERT_TRUE(socket.waitForBytesWritten(10000));

    ::kill(static_cast<pid_t>(window.Pid()), SIGTERM);
    QByteArray answer;
    while (!answer.contains("status") && socket.waitForReadyRead(30000)) answer += socket.readAll();
    EXPECT_TRUE(answer.contains("\"status\":0")) << answer.toStdString() << window.Errors();
    EXPECT_TRUE(window.Running()) << window.Errors();
    EXPECT_EQ(window.Close(), 0);
}

TEST_F(FolderOwner, ACallerSpeakingNonsenseIsDroppedAndTheWindowGoesOn) {
    ServeFeeds(200);
    TempDir folder;
    Fill(folder);
    const std::string index = "<?xml version=\"1.0\"?><Tree><TreeNode Title=\"新闻订阅\"/></Tree>";
    folder.Write("index.xml", index);
    Window window(folder, config.Path());
    ASSERT_TRUE(window.WaitUntilListening()) << window.Errors();
    const GarbageCase cases[] = {
        {"not JSON", "hello\n"},
        {"not an object", "[1,2,3]\n"},
        {"another version", "{\"vantiro\":2,\"mode\":\"activate\"}\n"},
        {"no version", "{\"mode\":\"activate\"}\n"},
        {"an unknown mode", "{\"vantiro\":1,\"mode\":\"delete-everything\"}\n"},
        {"a file not absolute",
         "{\"vantiro\":1,\"mode\":\"import-opml\",\"file\":\"x.opml\",\"into\":\"news\"}\n"},
        {"an import without a file", "{\"vantiro\":1,\"mode\":\"import-bookmarks\"}\n"},
        {"nonsense where \"go\" should come",
         "{\"vantiro\":1,\"mode\":\"refresh\"}\n{\"vantiro\":1,\"go\":\"yes\"}\n"},
        {"a number for the mode", "{\"vantiro\":1,\"mode\":7}\n"},
        {"too long a line", std::string(200 * 1024, 'x')},
        {"bytes that are no text", std::string("\0\xff\xfe{\n", 5)},
    };
    for (const GarbageCase& c : cases) {
        SCOPED_TRACE(c.name);
        QLocalSocket socket;
        socket.connectToServer(Q(window.Socket()));
        ASSERT_TRUE(socket.waitForConnected(10000));
        socket.write(c.bytes.data(), static_cast<qint64>(c.bytes.size()));
        socket.flush();
        EXPECT_TRUE(socket.state() == QLocalSocket::UnconnectedState ||
                    socket.waitForDisconnected(20000));
        // Nothing was done: no work ran to its answer.
        EXPECT_FALSE(socket.readAll().contains("status"));
        EXPECT_TRUE(window.Running()) << window.Errors();
    }
    // Still the folder's owner, and answering.
    EXPECT_EQ(Run(folder, {}).status, 0);
    EXPECT_EQ(window.Close(), 0);
    EXPECT_EQ(Titles(folder.Read("index.xml")), Titles(index));
}

}  // namespace
