#pragma once
// One owner per data folder. Whoever writes the folder holds a lock file in
// it (.vantiro.lock, a QLockFile); a lock whose process has ended is taken
// over. While a window holds it, a second start on the folder hands its work
// to that window (HandOver.h) instead of writing the files under it; while a
// mode without a window holds it, a second writer is refused.

#include <functional>
#include <string>

#include "app/HandOver.h"

namespace app {

inline constexpr const char* kFolderLockName = ".vantiro.lock";
// The executable of the window, as the lock records its owner.
inline constexpr const char* kWindowProgramName = "vantiro-window";
// A window started while a mode without a window holds the folder waits this
// long for it (imports take a moment) before it gives up.
inline constexpr int kWindowWaitsForModeSeconds = 5;

// Runs in the data folder (the working directory by now). Takes the folder's
// lock and runs `alone` while holding it, or hands `request` over to the
// window that holds it and returns the window's status, or refuses with a
// Chinese reason and 1. `isWindow` is true for the window's own start.
int RunAsFolderOwner(const HandOverRequest& request, const std::function<int()>& alone,
                     bool isWindow);

// Lets the lock go before the process ends without running destructors
// (the modes end with _Exit); nothing when it is not held.
void ReleaseFolderLock();

}  // namespace app
