#pragma once
// The caller's side of the hand-over (HandOver.h): a plain Unix socket, so
// the vantiro command needs no Qt Network. Used by a second start on a data
// folder a window owns.

#include <functional>
#include <string>

#include "app/HandOver.h"

namespace app {

// How long the window may take to take the work on (its start-up included);
// the work itself (a refresh's downloads) then takes as long as it takes.
inline constexpr int kHandOverAcceptSeconds = 20;

// Sends `request` to the window listening at `socketPath`, prints what it
// answers on stdout and stderr as it comes, and returns the exit status it
// sends. `ownerAlive` says whether the window still holds the folder, while
// its socket is not there yet. When the hand-over cannot be done, says why in
// Chinese on stderr and returns 1; the window has then changed nothing.
int HandOverToWindow(const std::string& socketPath, const HandOverRequest& request,
                     const std::function<bool()>& ownerAlive);

}  // namespace app
