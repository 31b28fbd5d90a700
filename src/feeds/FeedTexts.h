#pragma once
// The texts a download shows on its item when it fails, and the message of a
// worker that cannot be started. Shown exactly as written here.

namespace feeds {

// Put before the formatted load error of a feed or tree document.
inline constexpr const char* kLoadErrorPrefix = "加载错误:";
// Put before the local file that could not be written.
inline constexpr const char* kSaveErrorPrefix = "保存发生错误，请检查文件路径有否有效！";
// Put before the reason a loaded feed could not be turned into a tree document.
inline constexpr const char* kConvertErrorPrefix = "转换错误:";
// The reason given when a download names something other than a web address.
inline constexpr const char* kOnlyWebLocations = "只能下载 http 和 https 地址: ";
// A failure that has no reason of its own (out of memory, an unknown exception).
inline constexpr const char* kUnexpectedError = "下载时发生意外错误";

// A feed whose server answered 410 Gone: it is not asked again by itself.
inline constexpr const char* kFeedGone = "订阅源已不存在";
// After the reason of a 429 or 503 that said when to ask again.
inline constexpr const char* kRetryAfterPrefix = "，";
inline constexpr const char* kRetryAfterSuffix = " 之后再试";

inline constexpr const char* kCannotStartThread = "Cannot Start New Thread";

}  // namespace feeds
