#include "browser/CBrowserPage.h"

#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineSettings>

#include "browser/NavigationSafety.h"

namespace browser {

namespace {

// Navigations the page itself starts (links, forms, redirects, script); the
// others come from the user or from the program.
bool IsPageInitiated(QWebEnginePage::NavigationType type) {
    return type != QWebEnginePage::NavigationTypeTyped &&
           type != QWebEnginePage::NavigationTypeBackForward &&
           type != QWebEnginePage::NavigationTypeReload;
}

}  // namespace

CBrowserPage::CBrowserPage(QObject* parent) : QWebEnginePage(parent) {
    QWebEngineSettings* s = settings();
    // The first page is a local tree document: start with script off.
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    // A tree document's xml-stylesheet (fav.xsl, rss.xsl beside it) applies
    // only while local content may read local files.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    connect(this, &QWebEnginePage::loadingChanged, this, &CBrowserPage::OnLoadingChanged);
    connect(this, &QWebEnginePage::newWindowRequested, this, &CBrowserPage::OnNewWindowRequested);
}

void CBrowserPage::SetScriptEnabled(bool enabled) {
    settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, enabled);
}

bool CBrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type,
                                           bool isMainFrame) {
    if (m_localDocumentMayBeLive && IsPageInitiated(type) && !IsTreeSafeUrl(url)) {
        emit navigationRefused(url);
        return false;
    }
    if (!isMainFrame) return true;

    if (m_localDocumentMayBeLive && IsPageInitiated(type) && IsWebUrl(url)) {
        // A link from a local page to the web is opened as the program's own
        // navigation: the engine would otherwise record the local page as
        // its initiator, and then refuse to reload the web page or to go
        // back or forward to it ("network access denied").
        QTimer::singleShot(0, this, [this, url] { load(url); });
        return false;
    }

    // Web pages keep their script; local files and everything else (about:,
    // data:, view-source:) are shown without.
    SetScriptEnabled(IsWebUrl(url));
    m_lastAcceptedWasLocal = url.isLocalFile();
    if (m_lastAcceptedWasLocal) m_localDocumentMayBeLive = true;
    return true;
}

void CBrowserPage::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
    const auto status = info.status();
    if (status != QWebEngineLoadingInfo::LoadSucceededStatus &&
        status != QWebEngineLoadingInfo::LoadFailedStatus) {
        return;
    }
    if (status == QWebEngineLoadingInfo::LoadSucceededStatus && !info.url().isLocalFile() &&
        !m_lastAcceptedWasLocal) {
        // A document that is not local now stands where the local one was.
        m_localDocumentMayBeLive = false;
    }
    emit documentLoaded();
}

void CBrowserPage::triggerAction(WebAction action, bool checked) {
    if (action == ViewSource) m_expectSourceWindow = true;
    QWebEnginePage::triggerAction(action, checked);
}

void CBrowserPage::OnNewWindowRequested(QWebEngineNewWindowRequest& request) {
    // The source window is made by createWindow; everything else opens here.
    if (m_expectSourceWindow) return;
    const QUrl url = request.requestedUrl();
    if (!url.isEmpty()) OpenFromPopup(url, m_localDocumentMayBeLive);
}

void CBrowserPage::OpenFromPopup(const QUrl& url, bool fromLocalPage) {
    if (fromLocalPage && !IsTreeSafeUrl(url)) {
        emit navigationRefused(url);
        return;
    }
    load(url);
}

QWebEnginePage* CBrowserPage::createWindow(WebWindowType) {
    if (m_expectSourceWindow) {
        m_expectSourceWindow = false;
        QWebEngineView* shown = QWebEngineView::forPage(this);
        auto* window = new QWebEngineView(shown ? shown->window() : nullptr);
        window->setWindowFlag(Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->resize(800, 600);
        window->page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        connect(window, &QWebEngineView::titleChanged, window,
                [window](const QString& title) { window->setWindowTitle(title); });
        window->show();
        m_lastSourceWindow = window;
        return window->page();
    }
    return nullptr;
}

}  // namespace browser
