/*
 * Constant message templates with places in the QString::arg form, and file filters in the form
 * Qt's file dialogs read.
 */
#pragma once
// The texts of subscribing, importing and exporting, as the user sees them.

namespace treeview {

inline constexpr const char* kMsgNoNewsItem = "树中没有可以放新闻源的第一个顶层项目（新闻订阅）。";
inline constexpr const char* kMsgAlreadySubscribed = "该新闻源已在新闻订阅中：%1";
inline constexpr const char* kMsgSubscribed = "已订阅：%1";
inline constexpr const char* kMsgNothingToImport = "文件中没有可以导入的项目：%1";
// The first two places are counts, while %3 takes a whole clause that ends the sentence.
inline constexpr const char* kMsgImportedNews =
    "已导入 %1 个新闻源到新闻订阅；%2 个已经在其中，%3。";
inline constexpr const char* kMsgImportedDocument =
    "已导入到 %1：%2 个链接，%3 个新闻源，%4 个文件夹；%5。";
inline constexpr const char* kMsgExported = "已导出到 %1：%2 个链接，%3 个新闻源，%4 个文件夹。";
inline constexpr const char* kMsgSelectDocument = "请先在树中选择要导出的文档里的一个项目。";
inline constexpr const char* kMsgFailed = "操作失败：%1";

inline constexpr const char* kOpmlFilter = "OPML 订阅列表 (*.opml *.xml);;所有文件 (*)";
// Spaces part the patterns and ;; parts the filters; Bookmarks has no wildcard, so it matches only
// that exact file name.
inline constexpr const char* kBookmarksFilter =
    "书签文件 (*.html *.htm *.json Bookmarks);;所有文件 (*)";

}  // namespace treeview
