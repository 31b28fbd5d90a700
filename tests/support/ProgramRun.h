#pragma once
// Runs the real `vantiro` command as a user would and hands back what it
// said: for the tests of the modes that open no window.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct ProgramRun {
    int status = -1;  // the exit code; -1: still running at the time limit, -2: crashed
    std::string out;
    std::string err;
    std::chrono::milliseconds took{0};
};

// Extra variables for the program's environment, on top of this process's.
using EnvironmentVariables = std::vector<std::pair<QString, QString>>;

// With `configHome` set, the program reads its settings from there
// (XDG_CONFIG_HOME) instead of the user's own.
inline ProgramRun RunVantiro(const QStringList& arguments, const std::string& configHome = {},
                             const EnvironmentVariables& variables = {}) {
    QProcess process;
    if (!configHome.empty() || !variables.empty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!configHome.empty()) {
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(configHome));
        }
        for (const auto& [name, value] : variables) env.insert(name, value);
        process.setProcessEnvironment(env);
    }
    const auto start = std::chrono::steady_clock::now();
    process.start(QStringLiteral(VANTIRO_BINARY), arguments);
    ProgramRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

}  // namespace testsupport
