#pragma once
// The pictures of the main toolbar and of the Go button, 18x18 each, drawn
// by the program itself.

#include <QPixmap>

namespace frame {

inline constexpr int kToolbarImageSize = 18;
inline constexpr int kMainToolbarImageCount = 7;

// Images in button order: new, back, forward, stop, refresh, home, navigation pane.
QPixmap MainToolbarImage(int index);
// The Go button; `hot` is the lighter picture shown while the mouse is over it.
QPixmap GoImage(bool hot);

}  // namespace frame
