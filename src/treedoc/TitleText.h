#pragma once
// Titles come from documents on the web as well as from the user. Before one
// is shown (a caption, a tooltip) or names a file it loses what could
// disguise it or break its line.

#include <string>

namespace treedoc {

// The title without C0 and C1 control characters and without the
// bidirectional embeddings, overrides and isolates (U+202A to U+202E, U+2066
// to U+2069), which can make "exe.txt" read as "txt.exe". Tab, line breaks
// (U+000A to U+000D, U+0085, U+2028, U+2029) become a space, so words stay
// apart; every other control goes. The bidirectional marks U+200E, U+200F
// and U+061C stay: they move no text around them, only settle where neutral
// characters such as punctuation go, and right-to-left titles need them.
// Works on the UTF-8 bytes; anything else is kept as it is.
std::string CleanTitle(const std::string& title);

}  // namespace treedoc
