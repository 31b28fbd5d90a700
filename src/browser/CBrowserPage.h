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

namespace browser {

class PageCertificateErrors;

class CBrowserPage : public QWebEnginePage {
    Q_OBJECT

public:
    CBrowserPage(QWebEngineProfile* profile, QObject* parent);

    // True from the moment a local document is accepted until a document
    // that is not local has loaded in its place: the page's own navigations
    // are then held to http, https and file.
    bool LocalDocumentMayBeLive() const { return m_localDocumentMayBeLive; }

    // View source opens a window of its own (the source window).
    void triggerAction(WebAction action, bool checked = false) override;
    QWebEngineView* LastSourceWindow() const { return m_lastSourceWindow; }

    // A page asked for a new window (a link with a target, window.open):
    // the program has one browser pane, so the location opens here, held to
    // http, https and file when a local page asked.
    void OpenFromPopup(const QUrl& url, bool fromLocalPage);

    PageCertificateErrors* CertificateErrors() const { return m_certificateErrors; }

signals:
    // A navigation was refused because a local page asked for it, or asked
    // for it by itself.
    void navigationRefused(const QUrl& url);
    // A document has loaded, or failed and shows the engine's error page.
    void documentLoaded();

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    void SetScriptEnabled(bool enabled);
    // Opens `url` as the program's own navigation, after the engine has
    // finished with the request it replaces.
    void LoadLater(const QUrl& url);
    void OnLoadingChanged(const QWebEngineLoadingInfo& info);
    void OnNewWindowRequested(QWebEngineNewWindowRequest& request);

    PageCertificateErrors* m_certificateErrors;
    bool m_localDocumentMayBeLive = false;
    bool m_lastAcceptedWasLocal = false;
    // A main-frame navigation was accepted and has not finished loading.
    bool m_navigationInFlight = false;
    bool m_expectSourceWindow = false;
    QPointer<QWebEngineView> m_lastSourceWindow;

};

}  // namespace browser
