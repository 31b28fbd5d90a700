#pragma once
// The page behind the browser pane. It decides, navigation by navigation,
// what may run: a local document (a tree page, or any file) is shown with
// script off, because a feed's description or a remote tree document may
// carry markup; web pages keep their script. No local page may read local
// files, and a local page navigates only where the reader clicks: to http,
// https and file locations, never by itself (a refresh instruction, a form).
// Tree documents and local HTML pages are shown as the pages of our own
// scheme (TreePageScheme), under its content policy.
//
// The setting is made as each main-frame navigation is accepted, and the
// engine applies it to the document that navigation brings: a document
// already shown keeps the state it was created with (measured on Qt 6.4), so
// a local page that is being left never gets script while the web page that
// replaces it is on its way. The tests hold the engine to that.

#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace ui {
class IModalUi;
}

namespace browser {

class INewViewHost;
class PageCertificateErrors;

class CBrowserPage : public QWebEnginePage {
    Q_OBJECT

public:
    // `modalUi` asks the page's alert, confirm and prompt questions; without
    // it they are answered as dismissed.
    CBrowserPage(QWebEngineProfile* profile, QObject* parent, ui::IModalUi* modalUi = nullptr);

    // True from the moment a local document is accepted until a document
    // that is not local has loaded in its place: the page's own navigations
    // are then held to http, https and file.
    bool LocalDocumentMayBeLive() const { return m_localDocumentMayBeLive; }

    // View source opens a window of its own (the source window).
    void triggerAction(WebAction action, bool checked = false) override;
    QWebEngineView* LastSourceWindow() const { return m_lastSourceWindow; }

    // Opens a location a page asked a new window for as the program's own
    // navigation, held to http, https and file when a local page asked.
    void OpenFromPopup(const QUrl& url, bool fromLocalPage);

    // Where new windows open (tabs, popup windows); without one a page's
    // request for a new window opens in this page.
    void SetNewViewHost(INewViewHost* host) { m_host = host; }
    // The reader is asked through it whether to leave a page whose
    // beforeunload handler objects; without one the page is left.
    void SetModalUi(ui::IModalUi* modalUi) { m_modalUi = modalUi; }
    PageCertificateErrors* CertificateErrors() const { return m_certificateErrors; }

signals:
    // A navigation was refused because a local page asked for it, or asked
    // for it by itself.
    void navigationRefused(const QUrl& url);
    // A document has loaded, or failed and shows the engine's error page.
    void documentLoaded();
    // A web page tried to open a window without the reader's click.
    void popupBlocked(const QUrl& url);
    // The reader is being asked whether to leave the page, and answered
    // to stay.
    void leaveQuestionAsked();
    void leaveRefused();

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                          const QString& defaultValue, QString* result) override;

private:
    void SetScriptEnabled(bool enabled);
    // Opens `url` as the program's own navigation, after the engine has
    // finished with the request it replaces.
    void LoadLater(const QUrl& url);
    void OnLoadingChanged(const QWebEngineLoadingInfo& info);
    void OnNewWindowRequested(QWebEngineNewWindowRequest& request);
    bool AskToLeave();

    PageCertificateErrors* m_certificateErrors;
    bool m_localDocumentMayBeLive = false;
    bool m_lastAcceptedWasLocal = false;
    // A main-frame navigation was accepted and has not finished loading.
    bool m_navigationInFlight = false;
    bool m_expectSourceWindow = false;
    QPointer<QWebEngineView> m_lastSourceWindow;
    INewViewHost* m_host = nullptr;
    ui::IModalUi* m_modalUi = nullptr;
};

}  // namespace browser
