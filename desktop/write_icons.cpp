// Writes the application's icon into a hicolor icon theme folder, one PNG per
// size, from the same drawing the window uses. Run by the build:
//   vantiro_write_icons OUTPUT_DIR
// gives OUTPUT_DIR/hicolor/NxN/apps/org.vantiro.Vantiro.png.

#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>

#include "app/AppIcon.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: vantiro_write_icons OUTPUT_DIR\n", stderr);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    for (int size : app::kAppIconSizes) {
        const QString dir = QStringLiteral("%1/hicolor/%2x%2/apps").arg(out).arg(size);
        const QString file = dir + QStringLiteral("/org.vantiro.Vantiro.png");
        if (!QDir().mkpath(dir) || !app::AppIconImage(size).save(file, "PNG")) {
            std::fprintf(stderr, "vantiro_write_icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
