#pragma once
// One page of the browser pane (a tab of the main frame, or a popup
// window): shows web pages and local files, tree documents among them
// (through the stylesheet each names), keeps its window's caption in step
// with the page title, reports each loaded location, and carries out the
// page commands of the menus.

#include <QPageLayout>
#include <QPointer>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <array>

#include "browser/CFindDialog.h"

namespace ui {
class IModalUi;
}

namespace browser {

class CBrowserPage;
class CFindDialog;
class INewViewHost;
class PermissionBar;
class SitePermissions;
class TreePageSchemeHandler;

class CQuorinView : public QWebEngineView {
    Q_OBJECT

public:
    // Without a profile the view makes one of its own, in memory; views that
    // open each other (tabs, popups) share one, which outlives them.
    explicit CQuorinView(ui::IModalUi& modalUi, QWidget* parent = nullptr,
                         QWebEngineProfile* profile = nullptr);
    ~CQuorinView() override;

    // The five text sizes, smallest (0) to largest (4); 2 is the normal size.
    static constexpr int kZoomLevels = 5;
    static qreal ZoomFactorForLevel(int level);

    // Tree pages apply stylesheets from this folder only (by default the
    // working directory, which the program makes its data folder).
    void SetDataFolder(const QString& folder);
    // Pictures from the web in feed descriptions (the setting ShowRemoteImages).
    void SetShowRemoteImages(bool show);
    // Where the permission bar keeps the answers it is told to remember;
    // without it, none is kept.
    void SetSitePermissions(SitePermissions* permissions);

    // Where the page's new windows open (see CBrowserPage::SetNewViewHost).
    void SetNewViewHost(INewViewHost* host);
    INewViewHost* NewViewHost() const { return m_host; }

    // Whether the view sets its window's caption (the current tab does; one
    // in the background does not). On by default.
    void SetCaptionOwner(bool owner);
    // The title the caption shows: the document's own, empty when it has none.
    const QString& CaptionTitle() const { return m_captionTitle; }
    bool HasCaptionTitle() const { return m_titleSeen; }

    // Asks the page whether it may close (its beforeunload handler may ask
    // the reader); closeRequested follows when it may, closeRefused when the
    // reader stays. A page that cannot have a handler, or that does not
    // answer in a while, may close.
    void RequestClose();
    bool MayAskBeforeClosing() const;

    // Makes the program directory the data folder and opens its fav/hot.xml.
    void OnInitialUpdate(const QString& programDirectory);

    // Opens a URL or a file path as given (the user's address, a command).
    // A user name and password in the address sign in to its server, and
    // are kept for this run only: the page is opened, shown and reported
    // without them.
    void Navigate2(const QString& location);
    // Opens a location that came from the tree; refuses (returns false) one
    // whose scheme is not http, https or file.
    bool NavigateFromTree(const QString& location);
    void GoBack();
    void GoForward();
    void Stop();
    void Refresh();

    // The browser's location, as the address box shows it: a tree page as
    // its document's file URL; empty when none.
    QString GetLocationURL() const;
    QUrl ShownUrl() const;

    // The caption of the frame: the page title followed by "-Vantiro".
    void OnTitleChange(const QString& title);
    // A document has finished loading: report where the browser now is.
    void OnDocumentComplete();

    // --- commands of the menus
    void OnZoom(int level);
    void OnEditCut();
    void OnEditCopy();
    void OnEditPaste();
    void OnEditSelectAll();
    void OnEditUndo();
    void OnEditRedo();
    void OnEditFind();
    void OnViewSource();
    void OnFileSaveAs();
    void OnFilePageSetup();
    void OnFileProperties();
    void OnFilePrint();

    // What the edit commands may do on the shown document: copy needs a
    // selection, cut a selection where the focus is in an editable field,
    // paste a document with an editable field.
    bool HasSelection() const;
    bool CanCut() const;
    bool CanPaste() const;

    // The shown page is not secure (a certificate error, shown or passed).
    bool Insecure() const;
    bool IsFullScreen() const { return m_fullScreen; }
    // Takes the page out of fullscreen; Stop (the frame's Esc) does it too.
    void ExitFullScreen();

    CBrowserPage* Page() const { return m_page; }
    PermissionBar* PermissionQuestions() const { return m_permissionBar; }
    CFindDialog* FindDialog() const { return m_findDialog; }
    const QPageLayout& PageLayout() const { return m_pageLayout; }

signals:
    // After every load, with the browser's own location.
    void documentCompleted(const QString& location);
    // Text for the frame's message pane (a link under the mouse); empty to
    // give the pane back.
    void statusTextChanged(const QString& text);
    // Something the menus' enabled state depends on has changed.
    void commandStateChanged();
    // The properties box has been shown (tests wait for it).
    void propertiesShown(const QString& text);
    // A page was saved: the file and whether it worked.
    void pageSaved(const QString& path, bool ok);
    // A print job ended.
    void printDone(bool ok);
    // A page was printed to a PDF file: where, and whether it worked.
    void printedToFile(const QString& path, bool ok);
    // One of the text sizes was chosen for the page shown.
    void zoomChosen(qreal factor);
    // A message for the frame's status bar.
    void message(const QString& text);
    // The title the caption shows has changed (see CaptionTitle).
    void captionTitleChanged(const QString& title);
    // The page may close now, or asked to (window.close()).
    void closeRequested();
    // The reader chose to stay on the page.
    void closeRefused();
    // A popup without the reader's click was not opened.
    void popupBlocked(const QUrl& url);
    // The shown page became not secure, or secure again.
    void insecureChanged(bool insecure);
    // The page went fullscreen (the pane should fill the screen alone), or
    // left it.
    void fullScreenChanged(bool on);
    // A page's notification with no desktop to show it: for the status bar.
    void notificationText(const QString& text);

private:
    // Asks the document which of its fields can be edited; the answer comes
    // back later and updates the menus.
    void RefreshEditState();
    void ShowProperties(const QString& title, const QString& address, const QString& type,
                        qint64 size);
    void PrintToPdf(const QString& path, const QPageLayout& layout);

    ui::IModalUi& m_modalUi;
    // Not owned: the application's profile unless one was given.
    QWebEngineProfile* m_profile;
    // The profile's, shared by every pane.
    TreePageSchemeHandler* m_treePages;
    CBrowserPage* m_page;
    PermissionBar* m_permissionBar;
    bool m_fullScreen = false;
    QPointer<CFindDialog> m_findDialog;
    QPageLayout m_pageLayout;
    INewViewHost* m_host = nullptr;
    bool m_captionOwner = true;
    QString m_captionTitle;
    bool m_titleSeen = false;
    // Runs while a page is asked to close: one that never answers closes.
    QTimer m_closeWait;
    bool m_pageHasEditable = false;
    bool m_focusInEditable = false;
};

}  // namespace browser
