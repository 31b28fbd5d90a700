#pragma once
// The hand-over between the window that owns a data folder and a second
// start on the same folder (another window, or a mode that writes the
// folder): one JSON object per line, each at most kMaxHandOverMessage bytes.
//
//   request   {"vantiro":1,"mode":"activate|refresh|import-opml|import-bookmarks",
//              "file":"/abs/path","into":"news|fav"}
//   answers   {"vantiro":1,"accepted":true}   the window will take the work on
//   caller    {"vantiro":1,"go":true}         the caller still waits: do it
//             {"vantiro":1,"out":"text"}      text for the caller's stdout
//             {"vantiro":1,"err":"text"}      text for the caller's stderr
//             {"vantiro":1,"status":N}        the work is done; N is the exit status
// The window starts the work only on "go": a caller that gave up waiting
// (and told its user nothing changed) never has its work done later.
// A peer that sends anything else, or a line longer than the limit, is dropped.
// Qt-free: the vantiro command speaks it over a plain Unix socket.

#include <cstddef>
#include <optional>
#include <string>

namespace app {

inline constexpr int kHandOverVersion = 1;
inline constexpr size_t kMaxHandOverMessage = 64 * 1024;

struct HandOverRequest {
    std::string mode;  // "activate", "refresh", "import-opml", "import-bookmarks"
    std::string file;  // the file to import, absolute
    std::string into;  // "news" or "fav", for import-opml
};

struct HandOverAnswer {
    bool accepted = false;
    std::optional<std::string> out;
    std::optional<std::string> err;
    std::optional<int> status;
};

// One line each, newline included.
std::string EncodeRequest(const HandOverRequest& request);
std::string EncodeAccepted();
std::string EncodeOutput(bool toStderr, const std::string& text);
std::string EncodeStatus(int status);
std::string EncodeGo();

// A line without its newline; nothing when it is not a message of this
// version (garbage, another version, a mode we do not know).
std::optional<HandOverRequest> DecodeRequest(const std::string& line);
std::optional<HandOverAnswer> DecodeAnswer(const std::string& line);
bool IsGo(const std::string& line);
// Whether the window answers `request` with "accepted" and waits for "go".
bool NeedsGo(const HandOverRequest& request);

// Where the window owning `dataFolder` (canonical, absolute) listens: in the
// user's runtime folder ($XDG_RUNTIME_DIR), else in /tmp; the name carries the
// user id and a hash of the folder, so two folders or two users never meet.
std::string HandOverSocketPath(const std::string& dataFolder);

}  // namespace app
