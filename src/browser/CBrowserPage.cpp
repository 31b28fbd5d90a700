#include "browser/CBrowserPage.h"

#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineSettings>

#include "browser/NavigationSafety.h"
#include "browser/PageCertificateErrors.h"
#include "browser/TreePageScheme.h"

namespace browser {

namespace {

// Navigations the page itself starts (links, forms, redirects, script); the
// others come from the user or from the program.
bool IsPageInitiated(QWebEnginePage::NavigationType type) {
    return type != QWebEnginePage::NavigationTypeTyped &&
           type != QWebEnginePage::NavigationTypeBackForward &&
           type != QWebEnginePage::NavigationTypeReload;
}

bool IsLocalPage(const QUrl& url) { return url.isLocalFile() || IsTreePageUrl(url); }

}  // namespace

CBrowserPage::CBrowserPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent), m_certificateErrors(new PageCertificateErrors(this)) {
    QWebEngineSettings* s = settings();
    // The first page is a local tree document: start with script off.
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    // Tree documents are rendered by us, so no local page needs to read
    // local files; none may.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // A page's wish for fullscreen reaches the permission bar.
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    connect(this, &QWebEnginePage::loadingChanged, this, &CBrowserPage::OnLoadingChanged);
    connect(this, &QWebEnginePage::newWindowRequested, this, &CBrowserPage::OnNewWindowRequested);
}

void CBrowserPage::SetScriptEnabled(bool enabled) {
    settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, enabled);
}

void CBrowserPage::LoadLater(const QUrl& url) {
    QTimer::singleShot(0, this, [this, url] { load(url); });
}

bool CBrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type,
                                           bool isMainFrame) {
    // The buttons of our certificate-error page; never a navigation.
    if (m_certificateErrors->TakeOwnLink(url)) return false;
    const bool fromLocalPage = m_localDocumentMayBeLive && IsPageInitiated(type);
    // A server's redirect of a navigation the program started is not the
    // page's doing; a redirect the shown page starts (a refresh instruction)
    // is. No server stands behind a local page, so whatever redirects while
    // one loads is its own refresh instruction, however early it fires.
    const bool partOfOurs = type == NavigationTypeRedirect && isMainFrame && m_navigationInFlight &&
                            !m_lastAcceptedWasLocal;
    if (fromLocalPage && !IsTreeSafeUrl(DocumentUrlOf(url))) {
        emit navigationRefused(url);
        return false;
    }
    // The reader's click is the only way a local page goes anywhere: a
    // refresh instruction, a form or anything else it starts by itself is
    // refused.
    if (fromLocalPage && isMainFrame && !partOfOurs && type != NavigationTypeLinkClicked) {
        emit navigationRefused(url);
        return false;
    }
    if (!isMainFrame) return true;

    if (fromLocalPage && !partOfOurs) {
        // A link from a local page is opened as the program's own
        // navigation: the engine would otherwise record the local page as
        // its initiator, and then refuse to reload a web page or to go back
        // or forward to it ("network access denied"). A relative link in a
        // tree page names a file beside the document.
        const QUrl target = DocumentUrlOf(url);
        LoadLater(IsOwnPageFile(target) ? TreePageUrlOf(target) : target);
        return false;
    }
    if (IsOwnPageFile(url)) {
        // However it was asked for, a tree document or a local HTML page is
        // shown as our page, under our policy.
        LoadLater(TreePageUrlOf(url));
        return false;
    }

    // Web pages keep their script; local files and everything else (about:,
    // data:, view-source:) are shown without.
    SetScriptEnabled(IsWebUrl(url));
    // Our pages show a feed's or a page's pictures (their policy lets
    // pictures in and nothing else); any other local file shown as it is
    // loads nothing from the web.
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, IsTreePageUrl(url));
    m_lastAcceptedWasLocal = IsLocalPage(url);
    if (m_lastAcceptedWasLocal) m_localDocumentMayBeLive = true;
    m_navigationInFlight = true;
    return true;
}

void CBrowserPage::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
    const auto status = info.status();
    if (status == QWebEngineLoadingInfo::LoadStartedStatus) return;
    // Stopped, failed or done: whatever redirects come next are the shown
    // page's own.
    m_navigationInFlight = false;
    if (status == QWebEngineLoadingInfo::LoadStoppedStatus) return;
    if (status == QWebEngineLoadingInfo::LoadSucceededStatus && !IsLocalPage(info.url()) &&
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
    const QUrl target = DocumentUrlOf(url);
    if (fromLocalPage && !IsTreeSafeUrl(target)) {
        emit navigationRefused(url);
        return;
    }
    load(IsOwnPageFile(target) ? TreePageUrlOf(target) : target);
}

QWebEnginePage* CBrowserPage::createWindow(WebWindowType) {
    if (m_expectSourceWindow) {
        m_expectSourceWindow = false;
        QWebEngineView* shown = QWebEngineView::forPage(this);
        auto* window = new QWebEngineView(shown ? shown->window() : nullptr);
        window->setWindowFlag(Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->resize(800, 600);
        // The engine hands the source over only within one profile.
        window->setPage(new QWebEnginePage(profile(), window));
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
