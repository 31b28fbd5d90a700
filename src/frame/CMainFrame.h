#pragma once
// The program's only window: menu, accelerators, the main toolbar and the
// address bar in one row, the status bar, and the two panes side by side,
// the navigation tree on the left and the browser on the right. It decides
// which pane a command reaches (the active pane: the one last clicked in, or
// moved to with F6 / Shift+F6), shows texts in the status bar for the other
// parts of the program, and holds the address history and the navigation
// commands.

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <map>

#include "frame/CommandIds.h"
#include "treeview/ExpandedFolders.h"

class CLeftView;
class QAction;
class QComboBox;
class QLabel;
class QProgressBar;
class QSettings;
class QSplitter;
class QToolBar;

namespace browser {
class CQuorinView;
class SitePermissions;
}
namespace ui {
class IModalUi;
}

namespace frame {

class CAddressBar;

// The navigation pane starts wide enough for a caption of this many
// characters, and comes back so wide when shown again.
inline constexpr int kTreePaneCharacters = 30;

enum class Pane { Tree, Browser };

class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    // `settings` holds the typed-URL list (group "TypedUrls", written back
    // after each Go), the home and web-site addresses ("HomePage", "WebSite")
    // and the search for words typed into the address box ("SearchUrl"),
    // and the window as it was left (group "Window": written as it closes).
    CMainFrame(ui::IModalUi& modalUi, QSettings& settings, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Both panes' first update: the tree loads index.xml, the browser opens
    // fav/hot.xml of the program directory.
    void OnInitialUpdate();

    // --- parts
    CLeftView* LeftView() const { return m_leftView; }
    browser::CQuorinView* BrowserView() const { return m_browserView; }
    CAddressBar* AddressBar() const { return m_wndAddressBar; }
    QComboBox* AddressBox() const { return m_pAddressBox; }
    QToolBar* MainToolBar() const { return m_wndToolBar; }
    QSplitter* Splitter() const { return m_wndSplitter; }
    QAction* Action(int id) const;
    QLabel* IndicatorPane(int id) const;
    // Shown in the status bar while a page loads.
    QProgressBar* LoadProgress() const { return m_loadProgress; }

    // --- the active pane
    Pane ActivePane() const { return m_activePane; }
    void ActivatePane(Pane pane);
    void OnNextPane();

    // --- status bar
    void SetStatusText(const QString& text);
    // What the message pane shows now: a prompt, else the last status text
    // (empty when that was empty), else the idle text.
    QString MessagePaneText() const;

    // --- navigation pane (command 32795)
    void OnNavigationBar();
    void OnUpdateNavigationBar();
    bool NavigationBarShown() const { return m_bNavBar != 0; }
    // The navigation pane's width at the start and when shown again.
    int DefaultTreePaneWidth() const;

    // --- address history and navigation
    void LoadTypedUrls();
    void OnGo();
    void SetAddress(const QString& url);
    void NavigateTo(const QString& url);
    const QString& CurrentAddress() const { return m_strAddress; }
    bool PageLoading() const { return m_pageLoading; }
    // The home page: the setting, else the data folder's fav/hot.xml.
    QString HomePageUrl() const;
    QString WebSiteUrl() const;
    QString SearchUrl() const;
    void OnSetHomePage();
    void OnClearTypedUrls();
    void OnGoHome();
    void OnSoftwareHome();
    void OnGoBack();
    void OnGoForward();
    void OnStop();
    void OnFileNew();
    void OnFileOpen();
    // 网站权限: the remembered answers of the permission bar.
    void OnSitePermissions();
    browser::SitePermissions* SitePermissions() const { return m_sitePermissions; }
    // Qt's form of the file-open dialog's filter list.
    static QString OpenFileFilter();

    // --- commands that depend on the active pane
    void OnRefresh();
    void OnFileSave();
    // Enables and checks every command as the active pane and the page allow.
    void UpdateCommandStates();

signals:
    // Save with the navigation tree active: the document's business.
    void documentSaveRequested();
    // Help / About: the application's business.
    void aboutRequested();
    // The window is closing; the tree has saved its document.
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    bool CreateClient();
    void CreateToolBars();
    void CreateStatusBar();
    void ConnectCommands();
    void OnFocusChanged(QWidget* old, QWidget* now);
    void OnViewToolBar();
    void OnViewStatusBar();
    void CreateBrowserPaneKeys();
    void OnFindAgain(bool backwards);
    void OnZoomStep(int step);
    void OnFocusAddressBox();
    void OnLoadStarted();
    void OnLoadProgress(int percent);
    void OnLoadFinished();
    void SaveTypedUrls();
    // The page went fullscreen or came back: the browser pane alone fills
    // the screen, the bars and the tree hidden until it returns.
    void OnPageFullScreen(bool on);
    // The window's place, size, bars, splitter and open folders
    // (CMainFrameLayout.cpp).
    void RestoreWindowLayout();
    void RestoreExpandedFolders();
    void SaveWindowLayout();

    ui::IModalUi& m_modalUi;
    QSettings& m_settings;

    QSplitter* m_wndSplitter = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    QComboBox* m_pAddressBox = nullptr;
    CAddressBar* m_wndAddressBar = nullptr;
    QString m_strAddress;
    int m_bNavBar = 1;

    CLeftView* m_leftView = nullptr;
    browser::SitePermissions* m_sitePermissions = nullptr;
    // What was shown before the page went fullscreen, to be shown again.
    QList<QWidget*> m_hiddenForFullScreen;
    Qt::WindowStates m_stateBeforeFullScreen;
    browser::CQuorinView* m_browserView = nullptr;
    QLabel* m_messagePane = nullptr;
    // A menu or toolbar prompt is on show; when it goes, the idle text returns.
    bool m_promptShown = false;
    QProgressBar* m_loadProgress = nullptr;
    bool m_pageLoading = false;
    std::map<int, QLabel*> m_indicators;
    std::map<int, QAction*> m_actions;
    Pane m_activePane = Pane::Tree;
    bool m_treeWindowDestroyed = false;
    QMetaObject::Connection m_focusConnection;
    treeview::ExpandedFolders m_expandedFolders;
};

}  // namespace frame
