#pragma once
// Records the pages one browser view shows in the history store: a visit
// when a web page has loaded, its title when it arrives later. One per view,
// so every tab records its own pages into the one store.

#include <QObject>
#include <QPointer>

class QWebEngineView;

namespace browser {

class HistoryStore;

class PageHistory : public QObject {
    Q_OBJECT

public:
    // Lives as long as `view` (its child); `store` must outlive the view.
    PageHistory(HistoryStore& store, QWebEngineView* view);

private:
    void OnLoadFinished(bool ok);

    // The frame's store goes before its views do.
    QPointer<HistoryStore> m_store;
    QWebEngineView* m_view;
};

}  // namespace browser
