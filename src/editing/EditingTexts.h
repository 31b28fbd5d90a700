#pragma once
// The texts the editing commands show, exactly as the user sees them.

namespace editing {

inline constexpr const char* kMsgInvalidCategory = "您当前选择的是一个无效类别，请重新选择!";
inline constexpr const char* kMsgCreateFileFailed = "创建文件失败，请检查路径和文件名有否有效";
inline constexpr const char* kMsgSystemItem = "系统属性标志，删除无效!";
inline constexpr const char* kMsgDownloading = "当前项目下载中,请稍后删除!";

// Our own: a save that failed, with the file and the reason filled in.
inline constexpr const char* kMsgSaveFailed =
    "保存文件失败：%1\n原因：%2\n磁盘上的文件保持原样，本次修改只保留在内存中。";
// Our own: a description for an item whose children come first in its element.
inline constexpr const char* kMsgDescriptionNotStored =
    "该项目含有子项目，无法为它保存描述；其余属性已保存。";
// Our own: the item went away (a refresh or a finished download) while its
// dialog was open.
inline constexpr const char* kMsgItemGone = "该项目已从树中移除，修改未保存。";
// Our own: "存为子项" under an item whose children are downloaded.
inline constexpr const char* kMsgChildrenFromDownload =
    "该项目的子项目来自下载，无法在其下新建子项目；请选择“当前位置”或“独立文件”。";
// Our own: "存为子项" under an item whose children live in a document that
// is not editable, or that cannot be read, with its location (and reason).
inline constexpr const char* kMsgChildDocumentNotEditable =
    "该项目的子项目所在的文档不可编辑，无法在其下新建子项目：%1";
inline constexpr const char* kMsgChildDocumentUnreadable =
    "无法读取该项目的子项目所在的文档 %1，未新建子项目。\n%2";
// Our own, in the status bar: a renamed item's downloaded copy kept its old
// name (the file and the reason); the item downloads a new copy when due.
inline constexpr const char* kMsgCopyNotRenamed = "下载的副本未随标题改名：%1（%2）";
// Our own: any other failure of a command, with the reason.
inline constexpr const char* kMsgCommandFailed = "操作失败：%1";

}  // namespace editing
