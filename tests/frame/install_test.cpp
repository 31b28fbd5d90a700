// `cmake --install` into a temporary prefix puts the program, its default
// data, the launcher, the icon and the metainfo where desktops find them,
// and the desktop's own validators accept what it put there.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>

#include "app/AppIcon.h"
#include "support/TempDir.h"

namespace {

struct ToolRun {
    int exitCode = -1;
    QString output;
};

ToolRun RunTool(const QString& program, const QStringList& args,
                const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted(10000)) return {-1, program + QStringLiteral(" did not start")};
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAll())};
}

TEST(Install, PutsEverythingWhereTheDesktopFindsIt) {
    testsupport::TempDir dir;
    const QString prefix = QString::fromStdString(dir.File("prefix"));
    const QString buildDir = QFileInfo(QStringLiteral(VANTIRO_BINARY)).absolutePath();
    const ToolRun install = RunTool(QStringLiteral("cmake"), {QStringLiteral("--install"), buildDir,
                                                              QStringLiteral("--prefix"), prefix});
    ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();

    const QString desktopFile =
        prefix + QStringLiteral("/share/applications/org.vantiro.Vantiro.desktop");
    const QString metainfo =
        prefix + QStringLiteral("/share/metainfo/org.vantiro.Vantiro.metainfo.xml");
    for (const QString& file : {prefix + QStringLiteral("/bin/vantiro"), desktopFile, metainfo,
                                prefix + QStringLiteral("/share/vantiro/default/index.xml"),
                                prefix + QStringLiteral("/share/vantiro/default/fav/hot.xml")}) {
        EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
    }
    EXPECT_TRUE(QFileInfo(prefix + QStringLiteral("/bin/vantiro")).isExecutable());
    // The command finds its window program in this prefix, not only in the
    // one the build was configured for.
    const ToolRun version =
        RunTool(prefix + QStringLiteral("/bin/vantiro"), {QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0) << version.output.toStdString();
    EXPECT_TRUE(version.output.contains(QStringLiteral("Qt WebEngine")))
        << version.output.toStdString();

    // The icon in every hicolor size, each a picture of that size.
    for (int size : app::kAppIconSizes) {
        SCOPED_TRACE(size);
        const QImage icon(
            QStringLiteral("%1/share/icons/hicolor/%2x%2/apps/org.vantiro.Vantiro.png")
                .arg(prefix)
                .arg(size));
        EXPECT_EQ(icon.size(), QSize(size, size));
    }

    // The desktop's validators, strict and without the network.
    const ToolRun desktop = RunTool(QStringLiteral("desktop-file-validate"), {desktopFile});
    EXPECT_EQ(desktop.exitCode, 0) << desktop.output.toStdString();
    EXPECT_EQ(desktop.output.trimmed(), QString()) << "hints or warnings";
    // Not --strict: that fails on mere hints, and the two AppStream versions
    // in use disagree on one (0.16 knows only <developer_name>, 1.0 calls it
    // deprecated in favour of <developer>). Errors and warnings still fail.
    const ToolRun appstream = RunTool(QStringLiteral("appstreamcli"),
                                      {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                       metainfo});
    EXPECT_EQ(appstream.exitCode, 0) << appstream.output.toStdString();

    // The launcher names what was installed: the command and the icon.
    QSettings entry(desktopFile, QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    EXPECT_TRUE(
        QFileInfo(prefix + QStringLiteral("/bin/") + entry.value("Exec").toString()).isFile());
    EXPECT_TRUE(QFileInfo(QStringLiteral("%1/share/icons/hicolor/48x48/apps/%2.png")
                              .arg(prefix, entry.value("Icon").toString()))
                    .isFile());

    // The installed program finds its installed default data on a first start
    // (a home of its own here, never the real one).
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QString::fromStdString(dir.File("home")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(dir.File("home/data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(dir.File("home/config")));
    QDir().mkpath(QString::fromStdString(dir.File("home")));
    const ToolRun check =
        RunTool(prefix + QStringLiteral("/bin/vantiro"), {QStringLiteral("--check")}, env);
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    EXPECT_TRUE(
        QFileInfo(QString::fromStdString(dir.File("home/data/vantiro/index.xml"))).isFile());
}

}  // namespace
