#pragma once
// One requested download: created and owned by the tree view's queue on the
// UI thread; while it runs, its worker reads the three locations and writes
// only errorText.

#include <QPointer>
#include <QObject>
#include <cstdint>
#include <string>

#include "feeds/Headline.h"

class QTreeWidgetItem;

namespace feeds {

enum ApplyMode : int {
    APPLY_UNDER_FIRST_CHILD = 2,
    APPLY_AS_CHILDREN = 3,
    APPLY_HEADLINE = 4,
};

class CDownloadThread;

struct DownloadTask {
    // The tree view that applies the result; null once it is gone, and the
    // result is then dropped.
    QPointer<QObject> notifyWindow;
    CDownloadThread* worker = nullptr;  // non-owning; set when started, never cleared
    QTreeWidgetItem* item = nullptr;    // compare only; check itemSerial before use
    uint64_t itemSerial = 0;            // the item's serial, to tell whether it still exists
    std::string source;
    std::string localFile;
    std::string feedUrl;
    std::string errorText;
    int mode = APPLY_AS_CHILDREN;

    // Written by the worker besides errorText, read after the hand-back.
    // The server answered 304: the copy was kept and its time renewed.
    bool notModified = false;
    // The copy's first entry, so the headline needs no second reading of it.
    bool hasFirst = false;
    FirstEntry first;
    // Entries or items the limits left out of the copy.
    long omittedCount = 0;
};

}  // namespace feeds
