#pragma once
// The settings that bound what a download may cost, read once at start-up
// into the limits every download uses.

namespace app {

// Keys in the per-user settings (Vantiro.conf):
inline constexpr const char* kMinDownloadSpeedKey = "MinDownloadSpeed";  // bytes per second
inline constexpr const char* kStallSecondsKey = "StallSeconds";          // below that speed this long: stalled
inline constexpr const char* kMaxRemoteItemsKey = "MaxRemoteItems";      // items kept of a remote tree document

// Reads the keys above, where they hold positive whole numbers, into the
// fetch and remote-document limits; anything else keeps the default.
void ApplyDownloadSettings();

}  // namespace app
