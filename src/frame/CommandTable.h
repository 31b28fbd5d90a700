#pragma once
// The texts of the main frame: menu 128, its status-bar prompts, accelerator
// table 128, the main toolbar's buttons and the fixed labels. Kept apart from
// the code that builds the window so both the frame and its tests read them.

#include <vector>

#include "frame/CommandIds.h"

namespace frame {

// One command: its menu text and its prompt ("status text\ntooltip", or null
// for a command without one). A menu text is "label(&X)\tkey hint": the
// mnemonic belongs to the label, before the tab; the menu draws what follows
// the tab in the key column as it is, so a mnemonic there shows as "(X)"
// after the key, away from its label.
struct CommandInfo {
    int id;
    const char* text;
    const char* prompt;
};

// A row of a menu: a command, a separator (id 0), or the start / end of a
// submenu (kSubmenuBegin with its title in `text`, then kSubmenuEnd).
inline constexpr int kSeparator = 0;
inline constexpr int kSubmenuBegin = -1;
inline constexpr int kSubmenuEnd = -2;

struct MenuRow {
    int id;
    const char* text;  // only for kSubmenuBegin
};

struct MenuInfo {
    const char* title;
    std::vector<MenuRow> rows;
};

struct AcceleratorInfo {
    const char* keys;  // in QKeySequence's portable form
    int id;
};

struct ToolbarButtonInfo {
    int id;
    int image;
};

// Every command that has a menu item, plus Go and the pane switching.
const std::vector<CommandInfo>& Commands();
const CommandInfo* FindCommand(int id);
const std::vector<MenuInfo>& Menus();
const std::vector<AcceleratorInfo>& Accelerators();
const std::vector<ToolbarButtonInfo>& MainToolbarButtons();

inline constexpr const char* kAddressLabel = "地址:";
inline constexpr const char* kGoTooltip = "Go";
inline constexpr const char* kStatusIdle = "查看内容请从导航栏中开始";
inline constexpr const char* kCaptionSuffix = "-Vantiro";
inline constexpr const char* kUntitledCaption = "无标题 - Vantiro";

// The file-open dialog's filter, in the order the user sees it.
struct FileFilterInfo {
    const char* description;
    const char* patterns;  // ";"-separated, as "*.htm;*.html"
};
const std::vector<FileFilterInfo>& OpenFileFilters();

}  // namespace frame
