#include "browser/PageHistory.h"

#include <QWebEnginePage>
#include <QWebEngineView>

#include "browser/HistoryStore.h"

namespace browser {

PageHistory::PageHistory(HistoryStore& store, QWebEngineView* view)
    : QObject(view), m_store(&store), m_view(view) {
    connect(view, &QWebEngineView::loadFinished, this, &PageHistory::OnLoadFinished);
    connect(view, &QWebEngineView::titleChanged, this, [this](const QString& title) {
        if (m_store) m_store->UpdateTitle(m_view->url(), title);
    });
}

void PageHistory::OnLoadFinished(bool ok) {
    // An error page is no visit; the engine's own title of a page without
    // one (its address) is no title either.
    if (!ok || !m_store) return;
    const QUrl url = m_view->url();
    QString title = m_view->title();
    if (title == url.toString(QUrl::RemoveScheme).mid(2) || title == url.toString()) {
        title.clear();
    }
    m_store->RecordVisit(url, title);
}

}  // namespace browser
