#pragma once
// The tree items' context menu: its entries in order, and one function that
// builds it for an item, leaving out what the item does not allow.

#include <QMenu>

namespace editing {

struct MenuEntry {
    int command;       // 0 for a separator
    const char* text;  // with its "&" mnemonic
};

inline constexpr MenuEntry kItemMenuEntries[] = {
    {32775, "新建项目(&N)"},
    {32799, "复制项目(&C)"},
    {32800, "剪切项目(&T)"},
    {0, nullptr},
    {32798, "粘贴项目(&H)"},
    {32777, "删除项目(&D)"},
    {32792, "刷新(&R)"},
    {32840, "订阅(&B)..."},
    {0, nullptr},
    {32784, "属性(&P)"},
};

// New, cut, paste and delete are offered only in an editable document, paste only
// while an item is copied; separators always stay. Each action carries its
// command id as data.
// `offersNew` keeps 新建项目 where the item's document is not edited (the
// 新闻订阅 item itself, which takes new folders).
QMenu* BuildItemContextMenu(bool editableDocument, bool itemCopied, QWidget* parent,
                            bool offersNew = false);

}  // namespace editing
