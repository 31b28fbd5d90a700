#include "browser/CBrowserPage.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineSettings>

#include "browser/CQuorinView.h"
#include "browser/NavigationSafety.h"
#include "browser/NewViewHost.h"
#include "browser/PageCertificateErrors.h"
#include "browser/PageDialog.h"
#include "browser/TreePageScheme.h"
#include "ui/ModalUi.h"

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

INewViewHost::Place PlaceOf(QWebEngineNewWindowRequest::DestinationType destination) {
    switch (destination) {
        case QWebEngineNewWindowRequest::InNewBackgroundTab:
            return INewViewHost::Place::BackgroundTab;
        case QWebEngineNewWindowRequest::InNewWindow:
            return INewViewHost::Place::Window;
        case QWebEngineNewWindowRequest::InNewDialog:
            return INewViewHost::Place::Popup;
        case QWebEngineNewWindowRequest::InNewTab:
            break;
    }
    return INewViewHost::Place::ForegroundTab;
}

// The text the engine gives its beforeunload question (translated, when a
// translation is loaded, by the same call).
QString LeavePageQuestion() {
    return QCoreApplication::translate(
        "QWebEnginePage",
        "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

}  // namespace

CBrowserPage::CBrowserPage(QWebEngineProfile* profile, QObject* parent, ui::IModalUi* modalUi)
    : QWebEnginePage(profile, parent),
      m_certificateErrors(new PageCertificateErrors(this)),
      m_modalUi(modalUi) {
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
    // The source window is made by createWindow.
    if (m_expectSourceWindow) return;
    const QUrl url = request.requestedUrl();
    const bool fromLocalPage = m_localDocumentMayBeLive;
    // A local page opens nothing by itself; a web page's window that the
    // reader did not click for is a popup every browser blocks.
    if (!request.isUserInitiated()) {
        if (fromLocalPage) {
            emit navigationRefused(url);
        } else {
            emit popupBlocked(url);
        }
        return;
    }
    if (!m_host) {
        if (!url.isEmpty()) OpenFromPopup(url, fromLocalPage);
        return;
    }
    if (fromLocalPage) {
        if (!IsTreeSafeUrl(DocumentUrlOf(url))) {
            emit navigationRefused(url);
            return;
        }
        // Opened as the program's own navigation, with no opener: the local
        // page gets no hold on what it opened.
        if (CQuorinView* view = m_host->OpenNewView(PlaceOf(request.destination()), {})) {
            view->Page()->OpenFromPopup(url, true);
        }
        return;
    }
    // A web page's window keeps its opener (sign-in and payment popups
    // answer through window.opener): the engine's new page is adopted.
    CQuorinView* view =
        m_host->OpenNewView(PlaceOf(request.destination()), request.requestedGeometry());
    if (!view) return;
    view->Page()->SetScriptEnabled(true);
    request.openIn(view->page());
}

bool CBrowserPage::AskToLeave() {
    if (!m_modalUi) return true;
    emit leaveQuestionAsked();
    QMessageBox box(QMessageBox::Question, ui::kAppName,
                    QStringLiteral("此网页问您是否要离开。您在其中所做的更改可能不会保存。"),
                    QMessageBox::NoButton, QWebEngineView::forPage(this));
    QPushButton* leave = box.addButton(QStringLiteral("离开此页"), QMessageBox::AcceptRole);
    QPushButton* stay = box.addButton(QStringLiteral("留在此页"), QMessageBox::RejectRole);
    box.setDefaultButton(stay);
    m_modalUi->RunDialog(box);
    // The button tells: the value a message box's run returns is opaque.
    const bool left = box.clickedButton() == leave;
    if (!left) emit leaveRefused();
    return left;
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

void CBrowserPage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg) {
    if (!m_modalUi) return;
    QWebEngineView* shown = QWebEngineView::forPage(this);
    PageDialog dialog(PageDialog::Kind::Alert, securityOrigin, msg, QString(),
                      shown ? shown->window() : nullptr);
    m_modalUi->RunDialog(dialog);
}

bool CBrowserPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) {
    // The engine asks its beforeunload question as a confirm of its own.
    if (msg == LeavePageQuestion()) return AskToLeave();
    if (!m_modalUi) return false;
    QWebEngineView* shown = QWebEngineView::forPage(this);
    PageDialog dialog(PageDialog::Kind::Confirm, securityOrigin, msg, QString(),
                      shown ? shown->window() : nullptr);
    return m_modalUi->RunDialog(dialog) == QDialog::Accepted;
}

bool CBrowserPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                                    const QString& defaultValue, QString* result) {
    if (!m_modalUi) return false;
    QWebEngineView* shown = QWebEngineView::forPage(this);
    PageDialog dialog(PageDialog::Kind::Prompt, securityOrigin, msg, defaultValue,
                      shown ? shown->window() : nullptr);
    if (m_modalUi->RunDialog(dialog) != QDialog::Accepted) return false;
    if (result) *result = dialog.Field()->text();
    return true;
}

}  // namespace browser
