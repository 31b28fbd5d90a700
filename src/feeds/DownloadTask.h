#pragma once
// One requested download as the tree view's queue holds it, on the UI thread:
// the worker's plain job plus what only the UI side needs (which item, how to
// apply the result, where to hand it back). Nothing here includes a widget.

#include <cstdint>
#include <string>

#include "feeds/DownloadJob.h"

class QTreeWidgetItem;

namespace feeds {

enum ApplyMode : int {
    APPLY_UNDER_FIRST_CHILD = 2,
    APPLY_AS_CHILDREN = 3,
    APPLY_HEADLINE = 4,
};

class CDownloadThread;
struct DownloadTask;

// Whoever applies finished downloads on the UI thread (the tree view). The
// dispatcher calls it only while it is registered there, so a sink registers
// when made and unregisters before it goes.
class DownloadSink {
public:
    // Runs on the UI thread while the worker waits. The task belongs to the
    // sink from here on: it applies and frees it.
    virtual void OnDownloadDone(DownloadTask* task) = 0;

protected:
    ~DownloadSink() = default;
};

struct DownloadTask {
    DownloadJob job;                    // the worker's part; read only after the hand-back
    uint64_t sinkId = 0;                // the registered sink that applies the result
    CDownloadThread* worker = nullptr;  // non-owning; set when started, never cleared
    QTreeWidgetItem* item = nullptr;    // compare only; check itemSerial before use
    uint64_t itemSerial = 0;            // the item's serial, to tell whether it still exists
    std::string host;                   // of the location fetched, for the per-host limit
    int mode = APPLY_AS_CHILDREN;
};

}  // namespace feeds
