/*
 * Prepares a start in two independent steps: the user's limits are written into the shared
 * defaults for fetches, remote trees and the download queue, and the data folder is entered and
 * cleared of stale saves. The limits are changed through references, so they should be set before
 * the first download.
 */
#include "app/DownloadStartup.h"

#include <QSettings>
#include <QString>
#include <algorithm>

#include "app/DataDirectory.h"
#include "feeds/DownloadQueue.h"
#include "feeds/RemoteTree.h"
#include "treedoc/DomFiles.h"
#include "treedoc/Fetch.h"

namespace app {

namespace {

long PositiveSetting(const QSettings& settings, const char* key, long fallback) {
    bool ok = false;
    // A missing key or text that is no number leaves ok false. Zero, negative values and anything
    // above 1'000'000'000 also give the fallback; the upper bound keeps the casts to long and int
    // from losing digits.
    const long long value = settings.value(QString::fromLatin1(key)).toLongLong(&ok);
    return ok && value > 0 && value <= 1'000'000'000 ? static_cast<long>(value) : fallback;
}

}  // namespace

void ApplyDownloadSettings() {
    // The same file the window uses (~/.config/Vantiro/Vantiro.conf), named
    // here because the modes without a window set no application name.
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vantiro"),
                             QStringLiteral("Vantiro"));
    dom::FetchLimits& fetch = dom::DefaultFetchLimits();
    fetch.lowSpeedBytes = PositiveSetting(settings, kMinDownloadSpeedKey, fetch.lowSpeedBytes);
    fetch.lowSpeedSeconds = PositiveSetting(settings, kStallSecondsKey, fetch.lowSpeedSeconds);
    feeds::RemoteTreeLimits& remote = feeds::DefaultRemoteTreeLimits();
    remote.maxItems = PositiveSetting(settings, kMaxRemoteItemsKey, remote.maxItems);
    feeds::DownloadLimits& queue = feeds::DefaultDownloadLimits();
    const auto downloads = [&settings](const char* key, int fallback) {
        // A larger setting is lowered to kMostDownloads, not rejected.
        return static_cast<int>(std::min<long>(PositiveSetting(settings, key, fallback),
                                               feeds::DownloadLimits::kMostDownloads));
    };
    queue.maxDownloads = downloads(kMaxDownloadsKey, feeds::DownloadLimits{}.maxDownloads);
    queue.maxDownloadsPerServer =
        downloads(kMaxDownloadsPerServerKey, feeds::DownloadLimits{}.maxDownloadsPerServer);
}

void RemoveStaleSaves() {
    // These names are relative, so the working directory must already be the data folder;
    // EnterDataFolder sees to that order.
    for (const char* folder : {".", "fav", "rss", "url"}) {
        dom::RemoveStaleTemporaryFiles(folder);
    }
}

bool EnterDataFolder(const std::string& dataDirOption) {
    if (!SetUpDataDirectory(dataDirOption)) {
        return false;
    }
    RemoveStaleSaves();
    return true;
}

}  // namespace app
