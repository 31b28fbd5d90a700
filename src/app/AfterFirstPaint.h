#pragma once
// Work that can wait until a window has been drawn for the first time: the
// window is shown and its first page asked for before it runs.

#include <functional>

class QWidget;

namespace app {

// Runs `then` once, from the event loop, right after `window` (shown, a
// top-level widget) was first exposed and so drawn; at once from the event
// loop when it already is, and after two seconds when it is never exposed.
// Nothing runs when `window` goes first.
void AfterFirstPaint(QWidget* window, std::function<void()> then);

}  // namespace app
