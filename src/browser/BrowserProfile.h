#pragma once
// The application's one web profile, shared by every page the program makes:
// cookies, local storage, IndexedDB, the cache and visited links live on
// disk under the user's XDG folders and survive restarts. Chromium keeps a
// profile's folder to one user at a time, so a second process that finds it
// in use (a window on another data folder) browses with a profile in memory
// instead of sharing the files.

#include <QString>

class QWebEngineProfile;

namespace browser {

class TreePageSchemeHandler;

// The profile, made on the first call (after the QApplication): named
// "Vantiro", its storage in $XDG_DATA_HOME/vantiro/browser and its cache in
// $XDG_CACHE_HOME/vantiro/browser, our tree-page scheme installed on it.
QWebEngineProfile* AppProfile();
// The scheme handler installed on AppProfile().
TreePageSchemeHandler* AppTreePages();
// False when another process held the profile's folder and this one browses
// in memory.
bool AppProfileIsPersistent();

// Lets the profile go: every page of it must be gone. The engine writes what
// the profile holds (cookies set in the last seconds among it) while it shuts
// down, which the QApplication's destruction completes.
void ReleaseAppProfile();

QString ProfileStoragePath();
QString ProfileCachePath();

// Site data (local storage, IndexedDB and the like) cannot be removed while
// the engine has it open: asked for, it goes at the next start, before the
// profile opens it.
void ClearSiteDataAtNextStart();

}  // namespace browser
