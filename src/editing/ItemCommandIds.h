#pragma once
// Command ids of the tree item commands, as the menus and toolbars use them.

namespace editing {

inline constexpr int ID_ITEM_NEW = 32775;
inline constexpr int ID_ITEM_DELETE = 32777;
inline constexpr int ID_ITEM_PROPERTIES = 32784;
inline constexpr int ID_ITEM_REFRESH = 32792;
inline constexpr int ID_ITEM_PASTE = 32798;
inline constexpr int ID_ITEM_COPY = 32799;
inline constexpr int ID_ITEM_CUT = 32800;        // moved by the next paste
inline constexpr int ID_ITEM_SUBSCRIBE = 32840;  // the frame's 订阅 too

}  // namespace editing
