#pragma once
// The pictures of the main toolbar and of the Go button, 18x18 each, drawn
// by the program itself. The icons draw each picture when it is first shown,
// at the screen's scale, so they stay sharp on scaled screens.

#include <QIcon>
#include <QPixmap>

namespace frame {

inline constexpr int kToolbarImageSize = 18;
inline constexpr int kMainToolbarImageCount = 7;

// Images in button order: new, back, forward, stop, refresh, home, navigation pane.
QPixmap MainToolbarImage(int index);
// The Go button; `hot` is the lighter picture shown while the mouse is over it.
QPixmap GoImage(bool hot);

// The same as icons, for any scale; the Go icon's Active mode is the hot one.
QIcon MainToolbarIcon(int index);
QIcon GoIcon();

}  // namespace frame
