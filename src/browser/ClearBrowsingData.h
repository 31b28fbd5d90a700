#pragma once
// 清除浏览数据: the small dialog that asks which kinds of what browsing left
// behind to remove, and the removal itself on a profile.

#include <QDialog>
#include <functional>

class QCheckBox;
class QWebEngineProfile;

namespace browser {

enum BrowsingDataKind : unsigned {
    kCookiesAndSiteData = 1,
    kCache = 2,
    kHistory = 4,
};

class ClearBrowsingDataDialog : public QDialog {
    Q_OBJECT

public:
    explicit ClearBrowsingDataDialog(QWidget* parent);

    // The kinds ticked (BrowsingDataKind flags).
    unsigned Chosen() const;

    QCheckBox* cookies;
    QCheckBox* cache;
    QCheckBox* history;
};

// Removes the kinds in `kinds` (BrowsingDataKind flags) from `profile`:
// cookies at once and site data (local storage, IndexedDB) at the next start,
// since the engine keeps it open; the disk cache; the visited links. The
// history list of visited pages is its owner's: `clearHistory`, when given,
// is called for kHistory.
void ClearBrowsingData(QWebEngineProfile* profile, unsigned kinds,
                       const std::function<void()>& clearHistory = {});

}  // namespace browser
