#pragma once
// What a download says when the file it would replace is not its own. Each
// text is kCopyClash + the copy's path + the reason.

namespace feeds {

inline constexpr const char* kCopyClash = "文件冲突: ";
// + the other source + kCopyClashEnd
inline constexpr const char* kCopyClashSource = " 保存的是另一个来源 ";
inline constexpr const char* kCopyClashEnd = " 的内容，没有覆盖";
inline constexpr const char* kCopyClashNotACopy = " 不是下载的副本（可能是您自己的文件），没有覆盖";
inline constexpr const char* kCopyClashLink = " 是一个符号链接，没有写入";
inline constexpr const char* kCopyClashOutside = " 在数据文件夹之外，没有写入";

// After unsubscribing: %1 is how many downloaded copies went with the feeds.
inline constexpr const char* kCopiesUnsubscribed = "已退订，删除了 %1 个下载的副本";

}  // namespace feeds
