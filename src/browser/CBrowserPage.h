#pragma once
// The page behind the browser pane. It decides, navigation by navigation,
// what may run: a local document (a tree document, or any file) is shown with
// script off, because a feed's description or a remote tree document may
// carry markup that would otherwise run with access to local files; web
// pages keep their script. A local page may ask only for http, https and
// file locations.
//
// Script is turned on for a web page only once no local document can still
// react: leaving a local page for a web page first replaces the local
// document by an empty one, and only then opens the web page with script on.
// Otherwise a handler of the old page (an image's onerror, say) could run,
// with script already on, while the web page was still on its way.

#include <QPointer>
#include <QWebEngineView>
#include <QUrl>
#include <QWebEnginePage>

class QWebEngineView;

namespace browser {

class CBrowserPage : public QWebEnginePage {
    Q_OBJECT

public:
    explicit CBrowserPage(QObject* parent = nullptr);

    // True from the moment a local document is accepted until a web page or
    // an empty page has replaced it.
    bool LocalDocumentMayBeLive() const { return m_localDocumentMayBeLive; }
    // True while the page passes through the empty page on its way from a
    // local document to a web page; its title and completion are not news.
    bool InTransit() const { return m_transitTarget.isValid(); }

    // True after the page passed through the empty page, until a document
    // that is not that empty page has loaded.
    bool ShowingTransitPage() const { return m_showingTransitPage; }

    // View source opens a window of its own (the source window).
    void triggerAction(WebAction action, bool checked = false) override;
    QWebEngineView* LastSourceWindow() const { return m_lastSourceWindow; }

    // A navigation a popup asked for, opened here instead; `fromLocalPage`
    // tells whether the page that asked for it was a local one.
    void OpenFromPopup(const QUrl& url, bool fromLocalPage);

signals:
    // A navigation was refused because a local page asked for it.
    void navigationRefused(const QUrl& url);
    // A document has loaded (or failed and shows the engine's error page);
    // never for the empty page passed through on the way to a web page.
    void documentLoaded();

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    void SetScriptEnabled(bool enabled);
    void OnLoadingChanged(const QWebEngineLoadingInfo& info);

    bool m_localDocumentMayBeLive = false;
    bool m_lastAcceptedWasLocal = false;
    bool m_reloadWithScript = false;
    bool m_expectSourceWindow = false;
    bool m_showingTransitPage = false;
    QUrl m_transitTarget;
    QPointer<QWebEngineView> m_lastSourceWindow;
};

}  // namespace browser
