/*
 * A page that loads nothing: it refuses every navigation, and the first one in its main frame goes
 * to the owner instead.
 */
#include "browser/CPopupPage.h"

#include <QWebEngineSettings>

#include "browser/CBrowserPage.h"

namespace browser {

CPopupPage::CPopupPage(CBrowserPage* owner, bool openerWasLocal)
    : QWebEnginePage(owner->profile(), owner), m_owner(owner), m_openerWasLocal(openerWasLocal) {
    settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
}

bool CPopupPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
    if (!isMainFrame || m_done) return false;
    m_done = true;
    if (m_owner) m_owner->OpenFromPopup(url, m_openerWasLocal);
    // Deletion waits for the event loop, since the engine is still calling into this page.
    deleteLater();
    return false;
}

}  // namespace browser
