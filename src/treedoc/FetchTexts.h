#pragma once
// The reasons a failed fetch gives, in the words a user reads in the tree.

namespace dom {

inline constexpr const char* kFetchHostNotFound = "找不到服务器 ";                 // + host
inline constexpr const char* kFetchRefused = "服务器拒绝连接 ";                    // + host
inline constexpr const char* kFetchTimedOut = "连接服务器超时 ";                   // + host
inline constexpr const char* kFetchTookTooLong = "下载超时";
inline constexpr const char* kFetchTooSlow = "下载太慢，已停止";
inline constexpr const char* kFetchNoResponse = "服务器没有响应";
inline constexpr const char* kFetchTls = "安全连接(TLS)失败 ";                     // + host
inline constexpr const char* kFetchTooLarge = "文件太大，超过 ";                   // + bytes
inline constexpr const char* kFetchBytes = " 字节";
inline constexpr const char* kFetchHttpStatus = "服务器返回 HTTP ";                // + status
inline constexpr const char* kFetchTooManyRedirects = "重定向次数过多";
inline constexpr const char* kFetchBadRedirect = "重定向到了不支持的地址";
inline constexpr const char* kFetchCutShort = "连接中断，文件不完整";
inline constexpr const char* kFetchNoAnswer = "服务器没有回应 ";                     // + host
inline constexpr const char* kFetchCancelled = "下载已取消";
inline constexpr const char* kFetchNotWeb = "只能下载 http 和 https 地址: ";       // + location
inline constexpr const char* kFetchNoTransfer = "无法开始下载";
inline constexpr const char* kFetchNoLibrary = "无法加载 libcurl: ";  // + why
inline constexpr const char* kFetchLibraryNotAbsolute =
    "VANTIRO_LIBCURL 必须是绝对路径: ";                                              // + its value
inline constexpr const char* kFetchOptionRefused = "libcurl 不接受下载的安全设置 ";  // + option
inline constexpr const char* kFetchOther = "网络错误: ";                          // + libcurl's text

}  // namespace dom
