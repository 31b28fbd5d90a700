#pragma once
// Runs one test of this same program in a process of its own, with extra
// environment: for what must be set before Qt or the web engine starts (the
// screen's scale, the engine's language). The child test skips unless it
// finds kChildMarker in its environment.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <map>

namespace frametest {

inline constexpr const char* kChildMarker = "VANTIRO_CHILD_TEST";

inline bool RunningAsChild() { return !qEnvironmentVariableIsEmpty(kChildMarker); }

// Runs `testName` (Suite.Name) in a child process; the child's output is
// returned, and a failure of the child fails the calling test.
inline QString RunChildTest(const QString& testName, const std::map<QString, QString>& env) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildMarker), QStringLiteral("1"));
    for (const auto& [name, value] : env) environment.insert(name, value);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + testName});
    const bool finished = child.waitForFinished(120000);
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_TRUE(finished) << "the child did not end";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    return output;
}

}  // namespace frametest
