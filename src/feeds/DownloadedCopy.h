#pragma once
// The local copy a download replaces: what stands at its path before the
// download (the copy of this same source, another source's, a link, or
// nothing to trust), the validators it carries, and how a new copy is
// written. No Qt; runs on the download worker.

#include <string>

#include "treedoc/Fetch.h"

namespace feeds {

struct CopyState {
    enum class Kind {
        Absent,     // nothing there yet
        Link,       // a symbolic link: never written through, never replaced
        Untrusted,  // empty, torn, or not a tree document with a source: replaced
        Ours,       // a copy of this same source
        Other,      // a copy of another source: kept, the download refused
    };
    Kind kind = Kind::Absent;
    std::string path;       // the local path; empty when the location names none
    std::string baseUrl;    // the source the copy records (Ours, Other)
    dom::Validators validators;  // from an Ours copy
};

// Holds a copy's path for one download, from the look at the old copy to the
// save of the new one: two downloads aimed at one file (two items with one
// title) then run one after the other, and the second sees the first's copy.
class CopyPathLock {
public:
    explicit CopyPathLock(std::string path);
    ~CopyPathLock();
    CopyPathLock(const CopyPathLock&) = delete;
    CopyPathLock& operator=(const CopyPathLock&) = delete;

private:
    std::string m_path;
};

// Looks at what stands at `localFile` before a download from `source`
// replaces it. Reads only the start of the file.
CopyState InspectCopy(const std::string& localFile, const std::string& source);

// Writes a downloaded copy atomically, without a flush to disk (it can be
// fetched again), never through a link; makes the copy folder when the data
// folder has none yet. Throws DomError.
void SaveCopy(const std::string& path, const std::string& text);

// Sets the copy's modification time to now: a copy the server confirmed
// unchanged counts as fresh. False when it could not be set.
bool RenewCopy(const std::string& path);

}  // namespace feeds
