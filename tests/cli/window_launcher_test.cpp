// How the vantiro command hands the window, --refresh and --version to the
// window executable: which program, with which arguments.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <string>
#include <vector>

#include "app/WindowLauncher.h"
#include "support/TempDir.h"

namespace {

// Checks the pure functions that build a command line and pick a program path, then runs the real
// command once. The path test adds files step by step, so the order of its writes and calls is
// part of what it checks. The last test takes one of two branches, depending on whether the window
// program was built.
struct ArgumentsCase {
    const char* name;
    std::vector<std::string> argv;
    std::vector<std::string> expected;
};

// The program's own name is dropped, the chosen folder goes first and the other arguments keep
// their order. In the last row the first "--refresh" is the value of --data-dir and goes with it;
// the second survives as an option.
TEST(WindowLauncher, TheChosenDataFolderReplacesTheUsersOption) {
    const ArgumentsCase cases[] = {
        {"nothing given", {"vantiro"}, {"--data-dir", "/d"}},
        {"option and folder", {"vantiro", "--data-dir", "rel", "--refresh"},
         {"--data-dir", "/d", "--refresh"}},
        {"option with =", {"vantiro", "--data-dir=rel"}, {"--data-dir", "/d"}},
        {"Qt's own options stay",
         {"vantiro", "-platform", "offscreen", "--data-dir", "x"},
         {"--data-dir", "/d", "-platform", "offscreen"}},
        {"a folder named like an option",
         {"vantiro", "--data-dir", "--refresh", "--refresh"},
         {"--data-dir", "/d", "--refresh"}},
    };
    for (const ArgumentsCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::WindowArguments(c.argv, "/d"), c.expected);
    }
}

// Candidates appear from the least to the most preferred, so each new file must win over the ones
// already there: installed, then ../libexec/vantiro, then the same folder.
TEST(WindowLauncher, TheExecutableBesideThisOneComesFirst) {
    testsupport::TempDir dir;
    dir.Write("bin/vantiro", "");
    const std::string installed = std::string(VANTIRO_LIBEXEC_DIR) + "/vantiro-window";
    EXPECT_EQ(app::WindowExecutable(dir.Path() + "/bin"), installed);
    const std::string moved = dir.Write("libexec/vantiro/vantiro-window", "");
    EXPECT_EQ(app::WindowExecutable(dir.Path() + "/bin"), moved);
    const std::string beside = dir.Write("bin/vantiro-window", "");
    EXPECT_EQ(app::WindowExecutable(dir.Path() + "/bin"), beside);
    // Each program is looked up by its own name: the two vantiro-window files present don't affect
    // this one.
    EXPECT_EQ(app::RefreshExecutable(dir.Path() + "/bin"),
              std::string(VANTIRO_LIBEXEC_DIR) + "/vantiro-refresh");
    EXPECT_EQ(app::WindowExecutable(""), installed);
}

// The versions come from the window executable, which links the web engine;
// without it the command says it cannot start it.
TEST(WindowLauncher, VersionNamesQtAndTheWebEngine) {
    QProcess process;
    testsupport::TempDir dir;
    process.start(QStringLiteral(VANTIRO_BINARY),
                  {"--version", "--data-dir", QString::fromStdString(dir.Path())});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    // Status 127 is what shells conventionally return for a command that can't be found.
    if (!VANTIRO_WINDOW_BUILT) {
        EXPECT_EQ(process.exitCode(), 127);
        EXPECT_TRUE(process.readAllStandardError().contains("cannot start the window program"));
        return;
    }
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(out.startsWith(QStringLiteral("Vantiro 1.0\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("\nQt 6."))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Qt WebEngine 6."))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Chromium "))) << out.toStdString();
}

}  // namespace
