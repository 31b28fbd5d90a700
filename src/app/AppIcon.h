#pragma once
// The application's icon, drawn by the program: a globe beside a branch of
// the navigation tree. The same drawing gives the window's icon and the
// icon files installed for the desktop.

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace app {

// The sizes the icon is designed for: the window's icon offers them all
// (each drawn when first asked for), and each is installed into the
// desktop's hicolor icon theme.
inline constexpr int kAppIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Needs no application object, so a build step can write the icon files.
QImage AppIconImage(int size);
QPixmap AppIconPixmap(int size);
QIcon AppIcon();

}  // namespace app
