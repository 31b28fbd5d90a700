#pragma once
// What a download says when the file it would replace is not its own.

namespace feeds {

// + the copy's path + kCopyClashSource + the other source + kCopyClashEnd
inline constexpr const char* kCopyClash = "文件冲突: ";
inline constexpr const char* kCopyClashSource = " 保存的是另一个来源 ";
inline constexpr const char* kCopyClashEnd = " 的内容，没有覆盖";
// + the copy's path
inline constexpr const char* kCopyIsLink = "副本位置是一个符号链接，拒绝写入: ";

}  // namespace feeds
