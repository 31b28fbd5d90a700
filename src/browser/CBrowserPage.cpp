#include "browser/CBrowserPage.h"

#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "browser/CPopupPage.h"
#include "browser/NavigationSafety.h"

namespace browser {

namespace {

const QUrl kEmptyPage(QStringLiteral("about:blank"));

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
    connect(this, &QWebEnginePage::renderProcessTerminated, this, [this] {
        // No document is left that could run anything.
        m_localDocumentMayBeLive = false;
    });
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

    if (IsWebUrl(url)) {
        if (m_localDocumentMayBeLive) {
            if (type == NavigationTypeBackForward) {
                // History must stay as it is: show the entry with script off,
                // then load it again with script on once it has replaced the
                // local document.
                m_lastAcceptedWasLocal = false;
                m_reloadWithScript = true;
                SetScriptEnabled(false);
                return true;
            }
            m_transitTarget = url;
            m_showingTransitPage = true;
            QTimer::singleShot(0, this, [this] { load(kEmptyPage); });
            return false;
        }
        m_lastAcceptedWasLocal = false;
        m_reloadWithScript = false;
        SetScriptEnabled(true);
        return true;
    }

    SetScriptEnabled(false);
    if (url.isLocalFile()) {
        m_localDocumentMayBeLive = true;
        m_lastAcceptedWasLocal = true;
        m_transitTarget.clear();
    } else {
        m_lastAcceptedWasLocal = false;
    }
    return true;
}

void CBrowserPage::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
    const QUrl loaded = info.url();
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
        m_showingTransitPage = false;
        emit documentLoaded();
        return;
    }
    if (info.status() != QWebEngineLoadingInfo::LoadSucceededStatus) return;
    if (!(m_showingTransitPage && loaded == kEmptyPage)) {
        m_showingTransitPage = false;
        emit documentLoaded();
    }
    if (m_transitTarget.isValid() && loaded == kEmptyPage) {
        // The empty page has replaced the local document: nothing of it is
        // left to run, so the web page may now come with script on.
        m_localDocumentMayBeLive = false;
        m_lastAcceptedWasLocal = false;
        const QUrl target = m_transitTarget;
        m_transitTarget.clear();
        load(target);
        return;
    }
    if (loaded.isLocalFile() || m_lastAcceptedWasLocal) return;
    // A document that is not local now stands where the local one was.
    m_localDocumentMayBeLive = false;
    if (m_reloadWithScript && IsWebUrl(loaded)) {
        m_reloadWithScript = false;
        SetScriptEnabled(true);
        triggerAction(Reload);
    }
}

void CBrowserPage::triggerAction(WebAction action, bool checked) {
    if (action == ViewSource) m_expectSourceWindow = true;
    QWebEnginePage::triggerAction(action, checked);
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
        QWidget* owner = shown ? shown->window() : nullptr;
        auto* window = new QWebEngineView(owner);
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
    return new CPopupPage(this, m_localDocumentMayBeLive);
}

}  // namespace browser
