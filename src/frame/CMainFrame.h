#pragma once
// The program's only window: menu, accelerators, the main toolbar and the
// address bar in one row, the status bar, and the two panes side by side,
// the navigation tree on the left and the browser's tabs on the right (the
// frame follows the current tab). It decides
// which pane a command reaches (the active pane: the one last clicked in, or
// moved to with F6 / Shift+F6), shows texts in the status bar for the other
// parts of the program, and holds the address history and the navigation
// commands.

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <vector>

#include "frame/CommandIds.h"
#include "treeview/ExpandedFolders.h"

class CLeftView;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QSettings;
class QSplitter;
class QToolBar;
class QToolButton;

namespace browser {
class CQuorinView;
class HistoryStore;
class DownloadManager;
class DownloadsWindow;
class SitePermissions;
}
namespace ui {
class IModalUi;
}

namespace frame {

class AddressCompletionModel;
class CAddressBar;
class CHistoryWindow;
class CBrowserTabs;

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
    // Opens the folders that were open when the window last closed; the start
    // does it once the window has been drawn. Until then, closing keeps the
    // saved list as it was.
    void RestoreExpandedFolders();

    // --- parts
    CLeftView* LeftView() const { return m_leftView; }
    // The current tab's view: the browser pane commands reach.
    browser::CQuorinView* BrowserView() const;
    CBrowserTabs* Tabs() const { return m_tabs; }
    CAddressBar* AddressBar() const { return m_wndAddressBar; }
    QComboBox* AddressBox() const { return m_pAddressBox; }
    QToolBar* MainToolBar() const { return m_wndToolBar; }
    QSplitter* Splitter() const { return m_wndSplitter; }
    QAction* Action(int id) const;
    QLabel* IndicatorPane(int id) const;
    // Shown in the status bar while a page loads.
    QProgressBar* LoadProgress() const { return m_loadProgress; }
    // The page's zoom, shown in the status bar while it is not 100 %.
    QLabel* ZoomPane() const { return m_zoomPane; }

    // --- history of visited pages (CMainFrameHistory.cpp)
    browser::HistoryStore* History() const { return m_history; }
    AddressCompletionModel* AddressCompletion() const { return m_completion; }
    // The 历史记录 window, made at its first showing.
    void OnViewHistory();
    CHistoryWindow* HistoryWindow() const;
    // The back (false) or forward (true) list of the page, as its button
    // shows it on a long press or a right click.
    QMenu* HistoryMenu(bool forward) const;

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
    // Ctrl+T: a new tab with the home page.
    void OnNewTab();
    // 网站权限: the remembered answers of the permission bar.
    void OnSitePermissions();
    browser::SitePermissions* SitePermissions() const { return m_sitePermissions; }
    // Qt's form of the file-open dialog's filter list.
    static QString OpenFileFilter();

    // --- downloads and browsing data (CMainFrameDownloads.cpp)
    browser::DownloadManager* Downloads() const { return m_downloads; }
    // The downloads list; made when first shown.
    browser::DownloadsWindow* DownloadsList() const { return m_downloadsWindow; }
    // The status bar's "正在下载 N 个文件…", shown while any runs.
    QToolButton* DownloadStatus() const { return m_downloadStatus; }
    void OnViewDownloads();
    void OnClearBrowsingData();
    // Closes as 退出 does but asks nothing: running downloads are cancelled
    // (the session is ending, SIGTERM).
    void CloseWithoutQuestions();
    // Clears the history of visited pages when 清除浏览数据 is asked to.
    void SetHistoryClearer(std::function<void()> clear) { m_clearHistory = std::move(clear); }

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
    // The frame follows the current tab: its signals, address, loading.
    void FollowView(browser::CQuorinView* view);
    void CreateTabKeys();
    void ShowPageIcon(const QIcon& icon);
    void SaveTypedUrls();
    // The page went fullscreen or came back: the browser pane alone fills
    // the screen, the bars and the tree hidden until it returns.
    void OnPageFullScreen(bool on);
    // The window's place, size, bars, splitter and open folders
    // (CMainFrameLayout.cpp).
    void RestoreWindowLayout();
    void SaveWindowLayout();
    // The history store, what each view records into it, completion and
    // the back and forward lists (CMainFrameHistory.cpp).
    void CreateHistory();
    // A view's visits recorded and its sites' zoom kept; what it says goes to
    // the status bar while it is the current tab.
    void AttachPageExtras(browser::CQuorinView* view);
    void ShowZoom(int percent);
    void AttachHistoryMenus();
    void FillHistoryMenu(QMenu* menu, bool forward);
    void CreateDownloads();
    void OnRunningDownloadsChanged(int count);
    // False when downloads run and the user would rather keep them.
    bool ConfirmCloseWithDownloads();

    ui::IModalUi& m_modalUi;
    QSettings& m_settings;

    QSplitter* m_wndSplitter = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    QComboBox* m_pAddressBox = nullptr;
    CAddressBar* m_wndAddressBar = nullptr;
    QString m_strAddress;
    int m_bNavBar = 1;

    CLeftView* m_leftView = nullptr;
    CBrowserTabs* m_tabs = nullptr;
    std::vector<QMetaObject::Connection> m_viewConnections;
    std::vector<QMetaObject::Connection> m_pageExtraConnections;  // AttachPageExtras
    QAction* m_addressIcon = nullptr;
    browser::SitePermissions* m_sitePermissions = nullptr;
    // What was shown before the page went fullscreen, to be shown again.
    QList<QWidget*> m_hiddenForFullScreen;
    Qt::WindowStates m_stateBeforeFullScreen;
    QLabel* m_messagePane = nullptr;
    // A menu or toolbar prompt is on show; when it goes, the idle text returns.
    bool m_promptShown = false;
    QProgressBar* m_loadProgress = nullptr;
    QLabel* m_zoomPane = nullptr;
    browser::HistoryStore* m_history = nullptr;
    AddressCompletionModel* m_completion = nullptr;
    QPointer<CHistoryWindow> m_historyWindow;
    QMenu* m_backMenu = nullptr;
    QMenu* m_forwardMenu = nullptr;
    bool m_pageLoading = false;
    std::map<int, QLabel*> m_indicators;
    std::map<int, QAction*> m_actions;
    Pane m_activePane = Pane::Tree;
    bool m_treeWindowDestroyed = false;
    QMetaObject::Connection m_focusConnection;
    treeview::ExpandedFolders m_expandedFolders;
    bool m_expandedFoldersRestored = false;
    QMetaObject::Connection m_treeStateConnection;
    browser::DownloadManager* m_downloads = nullptr;
    // A child of the frame, made once.
    browser::DownloadsWindow* m_downloadsWindow = nullptr;
    QToolButton* m_downloadStatus = nullptr;
    std::function<void()> m_clearHistory;
    bool m_closingWithoutQuestions = false;
};

}  // namespace frame
