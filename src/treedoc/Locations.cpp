/*
 * Classifies location strings by their text alone, without touching the disk or the network.
 * PathOfFileUrl is the base for local files: its empty result means "not a file URL with an
 * absolute path", and WithoutFileScheme relies on that to pass other strings through.
 * IsAbsoluteNodeSrc works separately, from the position of the first colon.
 */
#include "treedoc/Locations.h"

namespace treedoc {

namespace {

constexpr std::string_view kFileScheme = "file://";

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// In UTF-8 a byte that does not continue a multibyte character starts one.
size_t CharCountBefore(std::string_view s, size_t bytePos) {
    size_t chars = 0;
    for (size_t i = 0; i < bytePos && i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++chars;
    }
    return chars;
}

}  // namespace

// Only `s` is folded, so a capital in `lowerPrefix` could never match.
bool StartsWithNoCase(std::string_view s, std::string_view lowerPrefix) {
    if (s.size() < lowerPrefix.size()) return false;
    for (size_t i = 0; i < lowerPrefix.size(); ++i) {
        if (AsciiLower(s[i]) != lowerPrefix[i]) return false;
    }
    return true;
}

bool IsWebUrl(std::string_view location) {
    return StartsWithNoCase(location, "http://") || StartsWithNoCase(location, "https://");
}

bool IsFileUrl(std::string_view location) { return location.substr(0, kFileScheme.size()) == kFileScheme; }

std::string PathOfFileUrl(std::string_view location) {
    if (!IsFileUrl(location)) return {};
    const std::string_view path = location.substr(kFileScheme.size());
    if (path.empty() || path.front() != '/') return {};
    return std::string(path);
}

std::string WithoutFileScheme(const std::string& location) {
    std::string path = PathOfFileUrl(location);
    return path.empty() ? location : path;
}

std::string FileUrlOfPath(const std::string& absolutePath) {
    return std::string(kFileScheme) + absolutePath;
}

bool IsAbsoluteNodeSrc(std::string_view nodeSrc) {
    const size_t colon = nodeSrc.find(':');
    if (colon != std::string_view::npos) {
        // "http:" has its colon at 4 and passes; "https:" has it at 5 and needs the test below.
        const size_t pos = CharCountBefore(nodeSrc, colon);
        if (pos >= 1 && pos <= 4) return true;
    }
    return StartsWithNoCase(nodeSrc, "https:");
}

}  // namespace treedoc
