#pragma once
// The application's icon, drawn by the program: a globe beside a branch of
// the navigation tree.

#include <QIcon>
#include <QPixmap>

namespace app {

QPixmap AppIconPixmap(int size);
QIcon AppIcon();

}  // namespace app
