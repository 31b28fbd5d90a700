#pragma once
// Which folders of the navigation tree were open, kept from one run to the
// next. A folder is named by the titles of the items from the top level down
// to it (a title shared by siblings gets its place among them, "#2"), which
// stay the same while captions change with every headline. Only folders whose
// parents are open count, so opening them again parent first finds each one.

#include <QSet>
#include <QString>
#include <QStringList>

class CLeftView;

namespace treeview {

class ExpandedFolders {
public:
    // Bounds on what is kept: a settings file stays small even for a tree
    // whose every folder is open.
    static constexpr int kMaxKeys = 500;
    static constexpr qsizetype kMaxKeyLength = 1000;

    // Opens the folders of `keys` that still exist, parents first, loading
    // their children as expanding them by hand does. A folder whose opening
    // would start a download (a feed or a remote document whose copy is
    // missing or due) stays closed: starting the window must not send a burst
    // of requests the user did not ask for. Its key is kept for the next run.
    void Restore(CLeftView& tree, const QStringList& keys);

    // The keys of the folders open now, top first, plus those Restore left
    // closed whose items are still there and were not opened and closed since.
    // Folders that went are forgotten.
    QStringList KeysToSave(const CLeftView& tree) const;

private:
    QSet<QString> m_leftClosed;
};

}  // namespace treeview
