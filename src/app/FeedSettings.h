#pragma once
// The user's settings for feed conversion, read once at start-up into the
// limits every download uses.

namespace app {

// Reads MaxFeedEntries (default 5000; a value that is not a positive number
// keeps the default) from the user's settings into feeds::DefaultFeedLimits().
// Call on the main thread before any download starts.
void ApplyFeedSettings();

}  // namespace app
