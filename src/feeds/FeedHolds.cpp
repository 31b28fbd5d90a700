/*
 * Keeps a map from feed address to hold, backed by a small text file, for callers on several
 * threads. Lookups go through HoldOf, which locks the one shared store, lets Refresh reread the
 * file if it has changed, and copies the hold out. RecordDownloadOutcome takes the same lock and
 * refreshes first, then changes the map and has Write replace the whole file. Refresh and Write
 * rely on the caller holding the mutex, and Write also on the path that Refresh has set.
 */
#include "feeds/FeedHolds.h"

#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "treedoc/Dom.h"
#include "treedoc/DomFiles.h"
#include "treedoc/ProgramDirectory.h"

namespace feeds {

namespace {

// One line per held feed: "gone\t<url>" or "wait\t<until>\t<url>".
constexpr const char* kGoneWord = "gone";
constexpr const char* kWaitWord = "wait";

// The file as last read or written, known by its path, size and time: a
// test (or the user) that changes the data folder is read afresh.
struct HoldStore {
    std::mutex mutex;
    std::string path;
    // -1 stands for no file and -2 for a failed write; neither can equal the size of a real file.
    off_t size = -1;
    struct timespec modified {};
    std::map<std::string, FeedHold> holds;
};

HoldStore& Store() {
    static HoldStore* store = new HoldStore;  // workers may outlive static destructors
    return *store;
}

std::string HoldsPath() {
    std::string folder = treedoc::ProgramDirectory();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + kFeedHoldsFile;
}

// Lines without a tab, with another first word or without an address are skipped; when an address
// comes twice, the later line wins.
std::map<std::string, FeedHold> Parse(std::istream& in) {
    std::map<std::string, FeedHold> holds;
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const std::string word = line.substr(0, tab);
        FeedHold hold;
        std::string url;
        if (word == kGoneWord) {
            hold.kind = FeedHold::Kind::Gone;
            url = line.substr(tab + 1);
        } else if (word == kWaitWord) {
            const size_t second = line.find('\t', tab + 1);
            if (second == std::string::npos) continue;
            try {
                // In "wait", tab, "900", tab, address, the tabs are at 4 and 8, so the number is
                // the 3 characters from 5. std::stoll throws both when there is no number and when
                // it is out of range.
                hold.until = std::stoll(line.substr(tab + 1, second - tab - 1));
            } catch (const std::exception&) {
                continue;  // a damaged line holds nothing
            }
            hold.kind = FeedHold::Kind::Wait;
            url = line.substr(second + 1);
        }
        if (hold.kind != FeedHold::Kind::None && !url.empty()) holds[url] = hold;
    }
    return holds;
}

// Brings the store up to the file on disk. Called with the mutex held.
void Refresh(HoldStore& store) {
    const std::string path = HoldsPath();
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    const off_t size = exists ? st.st_size : -1;
    // A file that is still missing matches too, with size -1 and a zero time, so it costs one stat
    // and no read.
    if (path == store.path && size == store.size && st.st_mtim.tv_sec == store.modified.tv_sec &&
        st.st_mtim.tv_nsec == store.modified.tv_nsec) {
        return;
    }
    // Size and time were taken before the read, so a file replaced in between differs at the next
    // call and is read again.
    store.path = path;
    store.size = size;
    store.modified = exists ? st.st_mtim : timespec{};
    store.holds.clear();
    if (!exists) return;
    std::ifstream in(path);
    store.holds = Parse(in);
}

bool Write(HoldStore& store) {
    std::ostringstream out;
    for (const auto& [url, hold] : store.holds) {
        // An address with a line break in it could not be read back.
        if (url.find_first_of("\r\n") != std::string::npos) continue;
        if (hold.kind == FeedHold::Kind::Gone) {
            out << kGoneWord << '\t' << url << '\n';
        } else if (hold.kind == FeedHold::Kind::Wait) {
            out << kWaitWord << '\t' << hold.until << '\t' << url << '\n';
        }
    }
    try {
        dom::SaveOptions options;
        options.durable = false;  // lost holds only mean one more request
        options.refuseLinks = true;
        dom::WriteFileAtomically(store.path, out.str(), options);
    } catch (const dom::DomError&) {
        // The map is now ahead of the file; the mismatch makes the next Refresh drop the unsaved
        // change and go by the disk.
        store.size = -2;  // read the file again next time, whatever it holds
        return false;
    }
    struct stat st {};
    if (::stat(store.path.c_str(), &st) == 0) {
        // Taking over the new size and time spares the next Refresh from reading back what was
        // just written.
        store.size = st.st_size;
        store.modified = st.st_mtim;
    }
    return true;
}

}  // namespace

FeedHold HoldOf(const std::string& url) {
    HoldStore& store = Store();
    std::lock_guard<std::mutex> lock(store.mutex);
    Refresh(store);
    const auto found = store.holds.find(url);
    return found == store.holds.end() ? FeedHold{} : found->second;
}

bool IsHeldAt(const std::string& url, long long now) {
    if (url.empty()) return false;
    const FeedHold hold = HoldOf(url);
    // A wait is over at its very moment: with `until` 1000 the feed is held at 999 and free at
    // 1000.
    return hold.kind == FeedHold::Kind::Gone ||
           (hold.kind == FeedHold::Kind::Wait && hold.until > now);
}

bool IsHeld(const std::string& url) {
    return IsHeldAt(url, static_cast<long long>(std::time(nullptr)));
}

bool IsGone(const std::string& url) {
    return !url.empty() && HoldOf(url).kind == FeedHold::Kind::Gone;
}

// Returns a reference to one of the arguments, so the strings passed in must outlive its use.
const std::string& HeldAddress(const std::string& source, const std::string& feedUrl) {
    return feedUrl.empty() ? source : feedUrl;
}

bool RecordDownloadOutcome(const DownloadJob& job) {
    const std::string& url = HeldAddress(job.source, job.feedUrl);
    const bool worked = job.errorText.empty();
    // A failure that is neither gone nor given a retry time leaves the store untouched, as does an
    // empty address.
    if (url.empty() || (!worked && !job.gone && job.retryAt <= 0)) return true;
    HoldStore& store = Store();
    std::lock_guard<std::mutex> lock(store.mutex);
    Refresh(store);
    bool changed = store.holds.erase(url) > 0;
    // The erase stands before the ||, so it runs even when the first one already made a change.
    if (!job.movedTo.empty()) changed = store.holds.erase(job.movedTo) > 0 || changed;
    if (job.gone) {
        store.holds[url] = FeedHold{FeedHold::Kind::Gone, 0};
        changed = true;
    } else if (!worked) {
        // Reached only with a retry time above 0, since other failures returned at the top.
        store.holds[url] = FeedHold{FeedHold::Kind::Wait, job.retryAt};
        changed = true;
    }
    // A download that worked and had no hold to end, as with an ordinary refresh, writes nothing.
    return !changed || Write(store);
}

}  // namespace feeds
