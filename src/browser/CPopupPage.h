#pragma once
// What the browser pane gives the engine when a page asks for a new window
// (a link with a target, window.open): it takes the first location that
// window would open, hands it to the pane's own page, and goes away. The
// program has one browser pane.

#include <QPointer>
#include <QWebEnginePage>

namespace browser {

class CBrowserPage;

class CPopupPage : public QWebEnginePage {
    Q_OBJECT

public:
    CPopupPage(CBrowserPage* owner, bool openerWasLocal);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    QPointer<CBrowserPage> m_owner;
    bool m_openerWasLocal;
    bool m_done = false;
};

}  // namespace browser
