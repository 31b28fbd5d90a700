#pragma once
// What every start does for downloads and saves: the settings that bound
// what a download may cost, read into the limits every download uses, and
// the temporary files that saves cut short by a kill left in the data folder.

#include <string>

namespace app {

// Keys in the per-user settings (Vantiro.conf):
inline constexpr const char* kMinDownloadSpeedKey = "MinDownloadSpeed";  // bytes per second
inline constexpr const char* kStallSecondsKey = "StallSeconds";          // below that speed this long: stalled
inline constexpr const char* kMaxRemoteItemsKey = "MaxRemoteItems";      // items kept of a remote tree document
// Downloads side by side, in all and from one server:
inline constexpr const char* kMaxDownloadsKey = "MaxDownloads";
inline constexpr const char* kMaxDownloadsPerServerKey = "MaxDownloadsPerServer";

// Reads the keys above, where they hold positive whole numbers, into the
// fetch, remote-document and download-queue limits (the two queue limits
// held at feeds::DownloadLimits::kMostDownloads); anything else keeps the
// default.
void ApplyDownloadSettings();

// Removes, in the data folder (the working directory) and its fav/, rss/ and
// url/ folders, the temporary files of saves whose process has ended.
void RemoveStaleSaves();

// Chooses the data folder and makes it the working directory, then clears it
// of stale saves: what every mode that works in the data folder does first.
// False when no data folder could be set up (the reason is printed).
bool EnterDataFolder(const std::string& dataDirOption);

}  // namespace app
