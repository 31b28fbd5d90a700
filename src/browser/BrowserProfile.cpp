#include "browser/BrowserProfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <memory>

#include "browser/TreePageScheme.h"
#include "browser/TreePageSchemeHandler.h"

namespace browser {

namespace {

// Asks for site data to go at the next start (see ClearSiteDataAtNextStart).
constexpr char kClearMarker[] = ".clear-site-data";
// The folders Chromium keeps site data in, under the storage path.
constexpr const char* kSiteDataFolders[] = {
    "Local Storage", "Session Storage", "IndexedDB",  "Service Worker",
    "File System",   "databases",       "WebStorage",
};

struct ProfileState {
    QWebEngineProfile* profile = nullptr;
    TreePageSchemeHandler* treePages = nullptr;
    std::unique_ptr<QLockFile> lock;
};

ProfileState& State() {
    static ProfileState state;
    return state;
}

QString UnderXdg(QStandardPaths::StandardLocation location) {
    return QStandardPaths::writableLocation(location) + QStringLiteral("/vantiro/browser");
}

void RemoveSiteDataIfAsked(const QString& storage) {
    QDir dir(storage);
    if (!dir.exists(QLatin1String(kClearMarker))) return;
    for (const char* folder : kSiteDataFolders) {
        QDir(dir.filePath(QLatin1String(folder))).removeRecursively();
    }
    dir.remove(QLatin1String(kClearMarker));
}

QWebEngineProfile* MakeProfile(ProfileState& state) {
    const QString storage = ProfileStoragePath();
    QDir().mkpath(storage);
    state.lock = std::make_unique<QLockFile>(storage + QStringLiteral("/.vantiro-profile.lock"));
    // A lock left by a process that has ended is taken over.
    state.lock->setStaleLockTime(0);
    QWebEngineProfile* profile = nullptr;
    if (state.lock->tryLock(0)) {
        RemoveSiteDataIfAsked(storage);
        // Named, the engine would pick AppDataLocation/QtWebEngine/<name>,
        // which depends on the organisation name set at the time; the folders
        // are ours to name.
        profile = new QWebEngineProfile(QStringLiteral("Vantiro"), QCoreApplication::instance());
        profile->setPersistentStoragePath(storage);
        profile->setCachePath(ProfileCachePath());
        profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    } else {
        state.lock.reset();
        profile = new QWebEngineProfile(QCoreApplication::instance());
    }
    // Downloads never land in the working directory (the data folder), which
    // is where the engine would put them by itself.
    profile->setDownloadPath(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    // No page, the source window's included, reads local files.
    profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    state.treePages = new TreePageSchemeHandler(profile);
    profile->installUrlSchemeHandler(kTreePageScheme, state.treePages);
    return profile;
}

}  // namespace

QWebEngineProfile* AppProfile() {
    ProfileState& state = State();
    if (!state.profile) state.profile = MakeProfile(state);
    return state.profile;
}

TreePageSchemeHandler* AppTreePages() {
    AppProfile();
    return State().treePages;
}

bool AppProfileIsPersistent() { return !AppProfile()->isOffTheRecord(); }

void ReleaseAppProfile() {
    ProfileState& state = State();
    delete state.profile;
    state.profile = nullptr;
    state.treePages = nullptr;
    // The lock stays: the engine still writes into the folder as it shuts
    // down, and the lock goes stale only when this process has ended.
}

QString ProfileStoragePath() { return UnderXdg(QStandardPaths::GenericDataLocation); }

QString ProfileCachePath() { return UnderXdg(QStandardPaths::GenericCacheLocation); }

void ClearSiteDataAtNextStart() {
    QDir().mkpath(ProfileStoragePath());
    QFile marker(ProfileStoragePath() + QLatin1Char('/') + QLatin1String(kClearMarker));
    if (marker.open(QIODevice::WriteOnly)) marker.close();
}

}  // namespace browser
