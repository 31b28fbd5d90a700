#pragma once
// What servers said about asking them again, kept across runs: a feed that
// answered 410 Gone, or one that asked (429, 503 with Retry-After) not to be
// asked before some moment. Automatic downloads (start-up, the timer,
// --refresh) leave a held feed alone; a refresh the user asks for tries
// anyway, and what it meets replaces the hold.
//
// The holds live in one small file of the data folder, feedholds.txt, keyed
// by the feed's address and replaced atomically on each change: a hold must
// exist before any copy does (a 410 on the first download), a copy is
// rewritten by every download and may be shared by two items, and the
// user's own documents are not written for it. No Qt; safe on any thread.

#include <string>

#include "feeds/DownloadJob.h"

namespace feeds {

struct FeedHold {
    enum class Kind { None, Gone, Wait };
    Kind kind = Kind::None;
    long long until = 0;  // Wait: not before this moment, in seconds since the epoch
};

// The file in the data folder (treedoc::ProgramDirectory) that keeps them.
inline constexpr const char* kFeedHoldsFile = "feedholds.txt";

// The hold recorded for `url`; Kind::None when there is none.
FeedHold HoldOf(const std::string& url);

// Whether automatic downloads leave `url` alone at `now` (seconds since the
// epoch): it is gone, or its wait has not ended.
bool IsHeldAt(const std::string& url, long long now);
bool IsHeld(const std::string& url);
// Whether `url` answered 410 Gone the last time it was asked.
bool IsGone(const std::string& url);

// The address a download's hold is kept under: its feed, else its source
// (a remote tree document's).
const std::string& HeldAddress(const std::string& source, const std::string& feedUrl);

// Records what a finished download met: 410 marks its address gone, a wait
// the server asked for holds it until then, and a download that worked ends
// its hold (under the old address and, when it moved for good, the new).
// Other failures (no network, a timeout) say nothing about the feed and
// leave its hold as it was. Run on the UI thread as results are applied.
// False when the file could not be written.
bool RecordDownloadOutcome(const DownloadJob& job);

}  // namespace feeds
