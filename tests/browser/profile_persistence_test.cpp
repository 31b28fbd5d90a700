// What the profile keeps between runs, in two real processes of the browser
// pane sharing one home: a cookie set in the first is sent in the second, and
// so is what the page put in local storage; the profile's files stay in that
// home's XDG folders.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>

#include "browser/BrowserProfile.h"
#include "support/LocalHttpServer.h"
#include "support/TempDir.h"

namespace {

using namespace testsupport;

QString Q(const std::string& s) { return QString::fromStdString(s); }

struct PaneRun {
    int status = -1;
    QString output;
};

// One run of the pane with `home` as its home and XDG folders; without one,
// this test program's own.
PaneRun RunPane(const TempDir* home, const std::string& url, const char* until,
                bool clear = false) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (home) {
        env.insert(QStringLiteral("HOME"), Q(home->Path()));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Q(home->File(".config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), Q(home->File(".local/share")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), Q(home->File(".cache")));
    }
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList arguments = {Q(url), QString::fromLatin1(until)};
    if (clear) arguments << QStringLiteral("clear");
    process.start(QStringLiteral(VANTIRO_PROFILE_RUN), arguments);
    PaneRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    return run;
}

QStringList FilesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    return files;
}

TEST(ProfilePersistence, ACookieAndLocalStorageOfOneRunReachTheNext) {
    LocalHttpServer server;
    server.Route("/login", {200,
                            "text/html; charset=utf-8",
                            "<html><body><script>localStorage.setItem('k', 'kept');"
                            "document.title = 'set';</script></body></html>",
                            {{"Set-Cookie", "sid=s3cr3t; Max-Age=86400; Path=/"}}});
    server.Route("/again", {200, "text/html; charset=utf-8",
                            "<html><body><script>document.title = 'read:' + "
                            "localStorage.getItem('k');</script></body></html>"});
    TempDir home;

    const PaneRun first = RunPane(&home, server.Url("/login"), "set");
    ASSERT_EQ(first.status, 0) << first.output.toStdString();
    const PaneRun second = RunPane(&home, server.Url("/again"), "read:");
    ASSERT_EQ(second.status, 0) << second.output.toStdString();

    EXPECT_TRUE(first.output.contains(QStringLiteral("profile: on disk")));
    EXPECT_TRUE(second.output.contains(QStringLiteral("title: read:kept")))
        << second.output.toStdString();
    std::string cookie = "<no request>";
    for (const Request& r : server.Requests()) {
        if (r.path == "/again") cookie = r.Header("Cookie");
    }
    EXPECT_EQ(cookie, "sid=s3cr3t");

    // The profile's files are where the program puts them, in that home.
    EXPECT_FALSE(FilesUnder(Q(home.File(".local/share/vantiro/browser"))).isEmpty());
    EXPECT_TRUE(QDir(Q(home.File(".cache/vantiro/browser"))).exists());
    for (const QString& file : FilesUnder(Q(home.Path()))) {
        EXPECT_TRUE(file.startsWith(Q(home.File(".local/share/vantiro/browser/"))) ||
                    file.startsWith(Q(home.File(".cache/"))) ||
                    file.startsWith(Q(home.File(".config/"))) ||
                    file.startsWith(Q(home.File(".local/share/"))))
            << file.toStdString();
    }
}

std::string CookieOf(const LocalHttpServer& server, const std::string& target) {
    std::string cookie = "<no request>";
    for (const Request& r : server.Requests()) {
        if (r.target == target) cookie = r.Header("Cookie");
    }
    return cookie;
}

TEST(ProfilePersistence, ClearedCookiesAndSiteDataAreGoneInTheNextRun) {
    LocalHttpServer server;
    server.Route("/login", {200,
                            "text/html; charset=utf-8",
                            "<html><body><script>localStorage.setItem('k', 'kept');"
                            "document.title = 'set';</script></body></html>",
                            {{"Set-Cookie", "sid=s3cr3t; Max-Age=86400; Path=/"}}});
    server.Route("/again", {200, "text/html; charset=utf-8",
                            "<html><body><script>document.title = 'read:' + "
                            "localStorage.getItem('k');</script></body></html>"});
    TempDir home;
    ASSERT_EQ(RunPane(&home, server.Url("/login"), "set").status, 0);
    // Seen, then cleared in the same run.
    const PaneRun clearing = RunPane(&home, server.Url("/again?1"), "read:", true);
    ASSERT_EQ(clearing.status, 0);
    EXPECT_TRUE(clearing.output.contains(QStringLiteral("title: read:kept")));
    EXPECT_EQ(CookieOf(server, "/again?1"), "sid=s3cr3t");

    const PaneRun after = RunPane(&home, server.Url("/again?2"), "read:");
    ASSERT_EQ(after.status, 0);
    EXPECT_TRUE(after.output.contains(QStringLiteral("title: read:null")))
        << after.output.toStdString();
    EXPECT_EQ(CookieOf(server, "/again?2"), "");
}

TEST(ProfilePersistence, ASecondProcessOnAProfileInUseBrowsesInMemory) {
    // This process holds its home's profile; a run on the same home gets one
    // in memory instead of sharing the engine's files.
    ASSERT_TRUE(browser::AppProfileIsPersistent());
    LocalHttpServer server;
    server.Route("/p", {200, "text/html; charset=utf-8",
                        "<html><body><script>document.title = 'up';</script></body></html>"});
    const PaneRun run = RunPane(nullptr, server.Url("/p"), "up");
    ASSERT_EQ(run.status, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("profile: in memory")))
        << run.output.toStdString();
}

}  // namespace
