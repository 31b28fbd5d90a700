/*
 * Holds the main frame's command texts, menus, accelerators, toolbar buttons and file filters as
 * constant tables. The command id ties them together: menus, accelerators and buttons refer to a
 * command by id, and FindCommand gives its text and prompt, so a wording is changed in one place.
 * Each table is a static local built on the first call, and callers get a reference to that single
 * copy. A new menu command needs an id in CommandIds.h, a row in Commands() and a row in Menus().
 */
#include "frame/CommandTable.h"

namespace frame {

// For lookup the order of the rows carries no meaning, but an id must appear once, since a second
// row with it would never be found. `text` is set in every row, if only to "" for the pane
// commands, while `prompt` is null in many and must be tested before it is split. "创建新文档\n新建"
// splits at the newline into the status text 创建新文档 and the tooltip 新建.
const std::vector<CommandInfo>& Commands() {
    static const std::vector<CommandInfo> table = {
        {ID_FILE_NEW, "新建(&N)\tCtrl+N", "创建新文档\n新建"},
        {ID_FILE_OPEN, "打开(&O)...\tCtrl+O", "打开现有文档\n打开"},
        {ID_FILE_SAVE, "保存(&S)\tCtrl+S", "保存活动文档\n保存"},
        // The tab keys are the window's (CMainFrameTabs.cpp); the texts show them.
        {ID_NEW_TAB, "新建页签(&T)\tCtrl+T", "打开一个显示主页的新页签\n新建页签"},
        {ID_CLOSE_TAB, "关闭页签(&W)\tCtrl+W", "关闭当前页签\n关闭页签"},
        {ID_REOPEN_TAB, "重新打开关闭的页签(&U)\tCtrl+Shift+T",
         "重新打开最近关闭的页签\n重新打开页签"},
        {ID_FILE_SUBSCRIBE, "订阅(&B)...", "订阅一个新闻源，放进新闻订阅\n订阅"},
        {ID_IMPORT_OPML_NEWS, "订阅列表(OPML)到新闻订阅(&N)...", nullptr},
        {ID_IMPORT_OPML_FAV, "订阅列表(OPML)为新收藏夹(&F)...", nullptr},
        {ID_IMPORT_BOOKMARKS, "浏览器书签(&B)...", nullptr},
        {ID_EXPORT_OPML, "全部订阅为 OPML(&O)...", nullptr},
        {ID_EXPORT_BOOKMARKS, "当前收藏夹为书签文件(&B)...", nullptr},
        {ID_FILE_PRINT, "打印(&P)...\tCtrl+P", nullptr},
        {ID_FILE_PAGE_SETUP, "打印设置(&R)...", nullptr},
        {ID_FILE_PROPERTIES, "属性...", nullptr},
        {ID_APP_EXIT, "退出(&X)", "退出应用程序；提示保存文档\n退出"},
        {ID_EDIT_UNDO, "撤消(&U)\tCtrl+Z", "撤消上一操作\n撤消"},
        {ID_EDIT_REDO, "重做(&Y)\tCtrl+Y", "恢复上次撤消的操作\n重做"},
        {ID_EDIT_CUT, "剪切(&T)\tCtrl+X", "剪切选定内容并将其放到剪贴板上\n剪切"},
        {ID_EDIT_COPY, "复制(&C)\tCtrl+C", "复制选定内容并将其放到剪贴板上\n复制"},
        {ID_EDIT_PASTE, "粘贴(&P)\tCtrl+V", "插入剪贴板内容\n粘贴"},
        {ID_EDIT_SELECT_ALL, "全选(&A)\tCtrl+A", "选定整个文档\n全选"},
        {ID_EDIT_FIND, "查找(&F)\tCtrl+F", "查找指定的文本\n查找"},
        {ID_VIEW_NAVIGATION_BAR, "导航栏(&N)", nullptr},
        {ID_VIEW_TOOLBAR, "工具栏(&T)", "显示或隐藏工具栏\n切换工具栏"},
        {ID_VIEW_STATUS_BAR, "状态栏(&S)", "显示或隐藏状态栏\n切换状态栏"},
        {ID_GO_HOME, "主页(&H)", nullptr},
        {ID_GO_BACK, "后退(&B)", nullptr},
        {ID_GO_FORWARD, "前进(&F)", nullptr},
        {ID_VIEW_REFRESH, "刷新(&R)", nullptr},
        {ID_VIEW_STOP, "停止(&S)", nullptr},
        {ID_TEXT_LARGEST, "最大(&G)", nullptr},
        {ID_TEXT_LARGER, "较大(&L)", nullptr},
        {ID_TEXT_MEDIUM, "中等(&M)", nullptr},
        {ID_TEXT_SMALLER, "较小(&S)", nullptr},
        {ID_TEXT_SMALLEST, "最小(&A)", nullptr},
        {ID_VIEW_SOURCE, "源文件(&C)", nullptr},
        {ID_HELP_SOFTWARE_HOME, "软件主页(&H)", nullptr},
        {ID_SET_HOME_PAGE, "设为主页(&E)", "将当前网页设为主页\n设为主页"},
        {ID_VIEW_HISTORY, "历史记录(&I)...\tCtrl+H", "显示访问过的网页\n历史记录"},
        {ID_CLEAR_TYPED_URLS, "清除地址记录(&D)", "清除地址栏中输入过的地址\n清除地址记录"},
        {ID_VIEW_DOWNLOADS, "下载(&L)", "显示正在下载和下载过的文件\n下载"},
        {ID_CLEAR_BROWSING_DATA, "清除浏览数据(&K)...",
         "清除 Cookie、网站数据、缓存和浏览历史\n清除浏览数据"},
        {ID_SITE_PERMISSIONS, "网站权限(&P)...", "查看或撤销记住的网站权限\n网站权限"},
        {ID_APP_ABOUT, "关于 Vantiro(&A)...", "显示程序信息、版本号和版权\n关于"},
        // Not in any menu: the Go button and the accelerators' pane switching.
        {ID_GO, "Go", nullptr},
        {ID_NEXT_PANE, "", nullptr},
        {ID_PREV_PANE, "", nullptr},
    };
    return table;
}

// The result points into the static table, so it stays valid while the program runs and is not the
// caller's to free.
const CommandInfo* FindCommand(int id) {
    for (const CommandInfo& c : Commands()) {
        if (c.id == id) return &c;
    }
    // Also the answer for kSeparator, kSubmenuBegin and kSubmenuEnd (0, -1 and -2), which no
    // command uses: code that walks menu rows has to sort those out before it looks up a text.
    return nullptr;
}

// One row per line, as the menus read (clang-format would pack them).
// clang-format off
const std::vector<MenuInfo>& Menus() {
    // A submenu is not nested data but a run of rows in the flat list: {kSubmenuBegin, "导入(&I)"},
    // the three import commands, {kSubmenuEnd, nullptr}. Each begin needs its end, or the rows
    // after it would read as part of the submenu. Command rows leave `text` null because their
    // label comes from Commands(), so every command id used here must have a row there.
    static const std::vector<MenuInfo> menus = {
        {"文件(&F)", {{ID_FILE_NEW, nullptr},         {ID_FILE_OPEN, nullptr},
                      {ID_FILE_SAVE, nullptr},        {kSeparator, nullptr},
                      {ID_NEW_TAB, nullptr},          {ID_CLOSE_TAB, nullptr},
                      {ID_REOPEN_TAB, nullptr},       {kSeparator, nullptr},
                      {ID_FILE_SUBSCRIBE, nullptr},   {kSubmenuBegin, "导入(&I)"},
                      {ID_IMPORT_OPML_NEWS, nullptr}, {ID_IMPORT_OPML_FAV, nullptr},
                      {ID_IMPORT_BOOKMARKS, nullptr}, {kSubmenuEnd, nullptr},
                      {kSubmenuBegin, "导出(&E)"},    {ID_EXPORT_OPML, nullptr},
                      {ID_EXPORT_BOOKMARKS, nullptr}, {kSubmenuEnd, nullptr},
                      {kSeparator, nullptr},          {ID_FILE_PRINT, nullptr},
                      {ID_FILE_PAGE_SETUP, nullptr},  {ID_FILE_PROPERTIES, nullptr},
                      {kSeparator, nullptr},          {ID_APP_EXIT, nullptr}}},
        {"编辑(&E)",
         {{ID_EDIT_UNDO, nullptr},
          {ID_EDIT_REDO, nullptr},
          {kSeparator, nullptr},
          {ID_EDIT_CUT, nullptr},
          {ID_EDIT_COPY, nullptr},
          {ID_EDIT_PASTE, nullptr},
          {kSeparator, nullptr},
          {ID_EDIT_SELECT_ALL, nullptr},
          {ID_EDIT_FIND, nullptr}}},
        {"查看(&V)",
         {{ID_VIEW_NAVIGATION_BAR, nullptr},
          {ID_VIEW_TOOLBAR, nullptr},
          {ID_VIEW_STATUS_BAR, nullptr},
          {kSeparator, nullptr},
          {ID_GO_HOME, nullptr},
          {ID_GO_BACK, nullptr},
          {ID_GO_FORWARD, nullptr},
          {ID_VIEW_HISTORY, nullptr},
          {kSeparator, nullptr},
          {ID_VIEW_REFRESH, nullptr},
          {ID_VIEW_STOP, nullptr},
          {kSeparator, nullptr},
          {kSubmenuBegin, "字体"},
          {ID_TEXT_LARGEST, nullptr},
          {ID_TEXT_LARGER, nullptr},
          {ID_TEXT_MEDIUM, nullptr},
          {ID_TEXT_SMALLER, nullptr},
          {ID_TEXT_SMALLEST, nullptr},
          {kSubmenuEnd, nullptr},
          {ID_VIEW_SOURCE, nullptr},
          {kSeparator, nullptr},
          {ID_SET_HOME_PAGE, nullptr},
          {ID_CLEAR_TYPED_URLS, nullptr},
          {kSeparator, nullptr},
          {ID_VIEW_DOWNLOADS, nullptr},
          {ID_CLEAR_BROWSING_DATA, nullptr},
          {ID_SITE_PERMISSIONS, nullptr}}},
        {"帮助(&H)", {{ID_HELP_SOFTWARE_HOME, nullptr}, {ID_APP_ABOUT, nullptr}}},
    };
    return menus;
}
// clang-format on

const std::vector<AcceleratorInfo>& Accelerators() {
    // Complete: the key hints in menu texts that are not here (Ctrl+A, Ctrl+F,
    // Ctrl+Y, Ctrl+P) are text only.
    static const std::vector<AcceleratorInfo> table = {
        {"Ctrl+N", ID_FILE_NEW},    {"Ctrl+O", ID_FILE_OPEN},        {"Ctrl+S", ID_FILE_SAVE},
        {"Ctrl+Z", ID_EDIT_UNDO},   {"Ctrl+X", ID_EDIT_CUT},         {"Ctrl+C", ID_EDIT_COPY},
        {"Ctrl+V", ID_EDIT_PASTE},  {"Alt+Backspace", ID_EDIT_UNDO}, {"Shift+Del", ID_EDIT_CUT},
        {"Ctrl+Ins", ID_EDIT_COPY}, {"Shift+Ins", ID_EDIT_PASTE},    {"F6", ID_NEXT_PANE},
        {"Shift+F6", ID_PREV_PANE}, {"Ctrl+H", ID_VIEW_HISTORY},
    };
    // A command may have several keys (Ctrl+Z and Alt+Backspace both give ID_EDIT_UNDO), but a key
    // stands here once. Keep the keys of CMainFrame::CreateTabKeys, such as Ctrl+T, out of this
    // table: Qt treats a sequence bound twice in one window as ambiguous and does not emit
    // activated for it.
    return table;
}

// `image` is the picture's index in the order ToolbarImages.h gives, from 0 to
// kMainToolbarImageCount - 1, so ID_GO_HOME with 5 gets the home picture. When a row moves, its
// number moves with it. Of these commands only ID_FILE_NEW has a prompt; a tooltip for the others
// cannot come from there.
const std::vector<ToolbarButtonInfo>& MainToolbarButtons() {
    static const std::vector<ToolbarButtonInfo> buttons = {
        {ID_FILE_NEW, 0},     {ID_GO_BACK, 1}, {ID_GO_FORWARD, 2},
        {ID_VIEW_STOP, 3},    {ID_VIEW_REFRESH, 4}, {ID_GO_HOME, 5},
        {ID_VIEW_NAVIGATION_BAR, 6},
    };
    return buttons;
}

const std::vector<FileFilterInfo>& OpenFileFilters() {
    // The kinds in Chinese, as the rest of the dialog is.
    static const std::vector<FileFilterInfo> filters = {
        {"HTML 文件", "*.htm;*.html"}, {"XML 文件", "*.xml"},         {"文本文件", "*.txt"},
        {"GIF 图片", "*.gif"},         {"JPEG 图片", "*.jpg;*.jpeg"}, {"AU 音频", "*.au"},
        {"AIFF 音频", "*.aif;*.aiff"}, {"XBM 图片", "*.xbm"},         {"所有文件", "*.*"},
    };
    // Qt's file dialogs separate the patterns of one filter by spaces, so the ";" has to be
    // converted for them: "*.htm;*.html" becomes "HTML 文件 (*.htm *.html)".
    return filters;
}

}  // namespace frame
