/*
 * Decides from an enclosure's type and address which player a page gives it, and turns its byte
 * count into a short size. A written type is stripped of parameters, lower-cased and mapped
 * through a table of aliases to one engine name; the file extension is consulted only when the
 * type is neither audio nor video. PlayerFor builds on that result and accepts it only if the
 * table lists it as an engine name. ReadableSize stands apart and shares only the trimming helper.
 */
#include "render/EntryMedia.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace render {

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trimmed(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// The media type itself, lower case, without parameters ("; codecs=…").
std::string BareType(const std::string& type) {
    return Lower(Trimmed(type.substr(0, type.find(';'))));
}

// Types the engine plays, as feeds write them (several names for one
// format), each with the name the engine knows it by.
constexpr std::array<std::pair<std::string_view, std::string_view>, 23> kPlayed = {{
    {"audio/mpeg", "audio/mpeg"},   {"audio/mp3", "audio/mpeg"},    {"audio/mpeg3", "audio/mpeg"},
    {"audio/x-mp3", "audio/mpeg"},  {"audio/x-mpeg", "audio/mpeg"}, {"audio/aac", "audio/aac"},
    {"audio/aacp", "audio/aac"},    {"audio/mp4", "audio/mp4"},     {"audio/m4a", "audio/mp4"},
    {"audio/x-m4a", "audio/mp4"},   {"audio/ogg", "audio/ogg"},     {"audio/opus", "audio/ogg"},
    {"audio/vorbis", "audio/ogg"},  {"audio/wav", "audio/wav"},     {"audio/wave", "audio/wav"},
    {"audio/x-wav", "audio/wav"},   {"audio/webm", "audio/webm"},   {"audio/flac", "audio/flac"},
    {"audio/x-flac", "audio/flac"}, {"video/webm", "video/webm"},   {"video/ogg", "video/ogg"},
    {"video/mp4", "video/mp4"},     {"video/x-m4v", "video/mp4"},
}};

// What the extension of an address's path says its type is.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kByExtension = {{
    {"mp3", "audio/mpeg"},
    {"m4a", "audio/mp4"},
    {"aac", "audio/aac"},
    {"ogg", "audio/ogg"},
    {"oga", "audio/ogg"},
    {"opus", "audio/ogg"},
    {"wav", "audio/wav"},
    {"flac", "audio/flac"},
    {"weba", "audio/webm"},
    {"webm", "video/webm"},
    {"ogv", "video/ogg"},
    {"mp4", "video/mp4"},
    {"m4v", "video/mp4"},
}};

std::string TypeFromAddress(const std::string& url) {
    // Query and fragment go first, so "x.mp3?v=1.2" gives mp3 and not 2.
    std::string path = url.substr(0, url.find_first_of("?#"));
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder or host, not to a file name: in "a.b/c" the
    // dot is at 1 and the slash at 3, so there is no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    const std::string extension = Lower(path.substr(dot + 1));
    for (const auto& [ext, type] : kByExtension) {
        if (extension == ext) return std::string(type);
    }
    return {};
}

}  // namespace

std::string PlayedType(const std::string& type, const std::string& url) {
    const std::string bare = BareType(type);
    if (bare.rfind("audio/", 0) == 0 || bare.rfind("video/", 0) == 0) {
        for (const auto& [written, known] : kPlayed) {
            if (bare == written) return std::string(known);
        }
        // An unlisted audio or video type comes back in its bare form and the extension is not
        // tried; PlayerFor then matches nothing and answers None.
        return bare;
    }
    // No type, or one that says nothing of the content ("application/octet-stream").
    return TypeFromAddress(url);
}

MediaPlayer PlayerFor(const std::string& type, const std::string& url) {
    const std::string played = PlayedType(type, url);
    for (const auto& [written, known] : kPlayed) {
        if (played == known)
            return played.rfind("video/", 0) == 0 ? MediaPlayer::Video : MediaPlayer::Audio;
    }
    return MediaPlayer::None;
}

std::string ReadableSize(const std::string& length) {
    const std::string digits = Trimmed(length);
    // With at most 18 digits and nothing else, std::stod cannot throw; signs, decimals and inner
    // spaces give an empty result.
    if (digits.empty() || digits.size() > 18 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return {};
    }
    const double bytes = std::stod(digits);
    if (bytes <= 0) return {};
    if (bytes < 1024) return std::to_string(static_cast<int>(bytes)) + " 字节";
    static constexpr std::array<const char*, 4> kUnits = {"KB", "MB", "GB", "TB"};
    double value = bytes / 1024;
    std::size_t unit = 0;
    // 40000000 bytes become 39062.5 KB, then 38.1 MB, shown as "38 MB" because a decimal is kept
    // only below 10; 1500000000 gives "1.4 GB". The bound on unit leaves larger values in TB.
    while (value >= 1024 && unit + 1 < kUnits.size()) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, kUnits[unit]);
    return text;
}

}  // namespace render
