#pragma once
// What a feed page makes of an entry's enclosures: whether the engine plays
// one in the page (and as sound or as picture), and its size as a reader
// reads it. Decided from the enclosure's type, or, when the feed gives none
// that says anything, from the extension of its address.

#include <string>

namespace render {

enum class MediaPlayer { None, Audio, Video };

// The player for an enclosure of `type` at `url`: only for formats the
// browser engine decodes. Qt WebEngine's Chromium as Debian 12 ships it
// plays MP3, AAC and MP4 (H.264) besides the open formats (Ogg, Opus,
// Vorbis, WAV, FLAC, WebM); a build without those codecs says so in the
// tests. Other types (QuickTime, Windows Media) get a download link only.
MediaPlayer PlayerFor(const std::string& type, const std::string& url);

// The media type the player is given for the enclosure: `type` without its
// parameters, or the one its address suggests; empty when neither says.
std::string PlayedType(const std::string& type, const std::string& url);

// "850 字节", "12.3 KB", "38.2 MB", "1.4 GB" for a length in bytes written
// as digits; empty for anything else and for 0 (feeds write 0 for unknown).
std::string ReadableSize(const std::string& length);

}  // namespace render
