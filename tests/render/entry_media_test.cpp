// Enclosure sizes as a reader reads them, and what a feed's own, often
// loose, type names make of an enclosure: which player, given which type.

#include <gtest/gtest.h>

#include <string>

#include "render/EntryMedia.h"

namespace {

// Units step by 1024, with one decimal for small numbers and none for larger ones: 40123456 /
// 1048576 is about 38.3 and shows as 38 MB, while 5000000000 bytes, about 4.66 GB, show as 4.7 GB.
// Zero, a sign, other text or a number too long to hold gives "", so no size is shown.
TEST(EntryMedia, SizesReadAsAReaderReadsThem) {
    struct Case {
        const char* length;
        const char* shown;
    };
    const Case cases[] = {
        {"850", "850 字节"},
        {"0850", "850 字节"},
        {"1024", "1.0 KB"},
        {"1536", "1.5 KB"},
        {"40123456", "38 MB"},
        {"5000000000", "4.7 GB"},
        {" 2048 ", "2.0 KB"},
        {"0", ""},
        {"", ""},
        {"-5", ""},
        {"12 MB", ""},
        {"1e9", ""},
        {"99999999999999999999999", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(render::ReadableSize(c.length), c.shown);
    }
}

// A usable type wins over the address: video/webm with a.mp3 stays video. An empty or generic type
// leaves it to the ending of the path's last part, whatever its case and without query or
// fragment.
TEST(EntryMedia, TheTypeAPlayerIsGiven) {
    struct Case {
        const char* type;
        const char* url;
        // Not empty does not mean playable: audio/x-ms-wma is kept as the type, yet its player is
        // None.
        const char* played;
        render::MediaPlayer player;
    };
    using render::MediaPlayer;
    const Case cases[] = {
        {"audio/mpeg", "http://127.0.0.1/a", "audio/mpeg", MediaPlayer::Audio},
        {" Audio/MP3; charset=binary", "http://127.0.0.1/a", "audio/mpeg", MediaPlayer::Audio},
        {"audio/x-m4a", "http://127.0.0.1/a", "audio/mp4", MediaPlayer::Audio},
        {"", "http://127.0.0.1/show/ep1.MP3?from=feed#t=10", "audio/mpeg", MediaPlayer::Audio},
        {"application/octet-stream", "http://127.0.0.1/ep.opus", "audio/ogg", MediaPlayer::Audio},
        {"video/webm", "http://127.0.0.1/a.mp3", "video/webm", MediaPlayer::Video},
        {"audio/x-ms-wma", "http://127.0.0.1/a.mp3", "audio/x-ms-wma", MediaPlayer::None},
        {"", "http://127.0.0.1/folder.mp3/file", "", MediaPlayer::None},
        {"image/jpeg", "http://127.0.0.1/a.jpg", "", MediaPlayer::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.url);
        EXPECT_EQ(render::PlayedType(c.type, c.url), c.played);
        EXPECT_EQ(render::PlayerFor(c.type, c.url), c.player);
    }
}

}  // namespace
