#include "treedoc/TitleText.h"

namespace treedoc {

namespace {

enum class Keep { Character, Space, Nothing };

// What becomes of the character starting at title[i], `length` bytes long.
// In UTF-8 these byte sequences never occur inside another character.
Keep Judge(const std::string& title, size_t i, size_t& length) {
    const auto byte = [&title](size_t at) {
        return at < title.size() ? static_cast<unsigned char>(title[at]) : 0u;
    };
    const unsigned char c = byte(i);
    length = 1;
    if (c < 0x20 || c == 0x7F) return c >= 0x09 && c <= 0x0D ? Keep::Space : Keep::Nothing;
    if (c == 0xC2 && byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9F) {  // U+0080 to U+009F
        length = 2;
        return byte(i + 1) == 0x85 ? Keep::Space : Keep::Nothing;
    }
    if (c == 0xE2 && byte(i + 1) == 0x80) {
        const unsigned char last = byte(i + 2);
        if (last >= 0xA8 && last <= 0xAE) {
            length = 3;
            // U+2028 and U+2029 separate lines; U+202A to U+202E embed and override.
            return last <= 0xA9 ? Keep::Space : Keep::Nothing;
        }
    }
    if (c == 0xE2 && byte(i + 1) == 0x81 && byte(i + 2) >= 0xA6 && byte(i + 2) <= 0xA9) {
        length = 3;
        return Keep::Nothing;  // U+2066 to U+2069
    }
    return Keep::Character;
}

}  // namespace

std::string CleanTitle(const std::string& title) {
    std::string clean;
    clean.reserve(title.size());
    for (size_t i = 0; i < title.size();) {
        size_t length = 1;
        switch (Judge(title, i, length)) {
            case Keep::Character:
                clean.append(title, i, length);
                break;
            case Keep::Space:
                clean += ' ';
                break;
            case Keep::Nothing:
                break;
        }
        i += length;
    }
    return clean;
}

}  // namespace treedoc
