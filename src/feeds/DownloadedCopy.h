#pragma once
// The local copy a download replaces: what stands at its path before the
// download, whether that is the download's own to replace, the validators
// it carries, and how a new copy is written. No Qt; runs on the download
// worker.
//
// A download replaces only what is its own: nothing, a temporary file of
// ours, an empty or torn file in the data folder's rss/ or url/, or a copy
// that records this very source. Everything else at a copy's path may be a
// person's work (a document named by an item's NodeSrc, a file outside the
// data folder) and is left exactly as it is.

#include <cstddef>
#include <string>
#include <string_view>

#include "feeds/FeedTreeWriter.h"
#include "treedoc/DomFiles.h"
#include "treedoc/Fetch.h"

namespace feeds {

struct CopyState {
    enum class Kind {
        Absent,    // nothing there yet: written
        Leftover,  // a temporary file of ours, or an empty or torn file in rss/ or url/: replaced
        Ours,      // a copy of this same source: replaced
        Other,     // a copy of another source: kept
        NotACopy,  // anything else (a document without a source, a torn file elsewhere): kept
        Link,      // a symbolic link: never written through, never replaced
    };
    Kind kind = Kind::Absent;
    // The path leaves the data folder: a download writes nothing there,
    // whatever stands at it.
    bool outsideDataFolder = false;
    std::string path;            // the local path, normalised; empty when the location names none
    std::string baseUrl;         // the source the copy records (Ours, Other)
    dom::Validators validators;  // from a whole Ours copy
};

// Whether a download may put its copy where `state` was found.
bool IsOwnToReplace(const CopyState& state);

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
// replaces it, judged against the data folder (treedoc::ProgramDirectory).
// Reads the start of the file, and the whole of it only to tell a torn file
// in rss/ or url/ from a document someone made.
CopyState InspectCopy(const std::string& localFile, const std::string& source);

// Which missing folder SaveCopy may make for its path.
enum class CopyFolder {
    OfTheDataFolder,  // the data folder's rss/ or url/, and no other
    LastOfTypedPath,  // the last folder of a path its user typed (--convert)
};

// Writes a downloaded copy atomically, without a flush to disk (it can be
// fetched again), never through a link; makes the missing folder `folder`
// allows, and no other. Throws DomError.
void SaveCopy(const std::string& path, const std::string& text,
              CopyFolder folder = CopyFolder::OfTheDataFolder);

// A new copy written as it is converted, saved as SaveCopy saves one: the
// text goes to a new file beside `path` in large blocks, and only Commit
// puts it in place of the old copy. Destroyed without a commit (a feed that
// was refused, a full disk), it leaves the old copy and no new file.
class CopyWriter final : public TreeTextOutput {
public:
    // Makes the folder SaveCopy would and the new file. Throws DomError.
    explicit CopyWriter(const std::string& path, CopyFolder folder = CopyFolder::OfTheDataFolder);

    void EntryDone() override;
    void Restart() override;
    void ReplaceStart(size_t oldBytes, std::string_view start) override;
    bool Failed() const override { return m_file.Failed(); }

    // Writes what is left and replaces the old copy. Throws DomError.
    void Commit();

private:
    void HandOn();

    dom::AtomicFileWriter m_file;
    bool m_handedOn = false;  // some of the text is in the file already
};

// Sets the copy's modification time to now: a copy the server confirmed
// unchanged counts as fresh. False when it could not be set.
bool RenewCopy(const std::string& path);

}  // namespace feeds
