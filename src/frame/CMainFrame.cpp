/*
 * Builds the main window from the command tables and routes each command to the tree, the current
 * tab or the frame itself. One QAction per command id, kept in m_actions, is shared by menus,
 * toolbar and shortcuts, so enabling or checking it there shows everywhere. m_activePane, set by
 * focus changes and ActivatePane, decides who gets the shared commands, and UpdateCommandStates
 * brings the actions in line with it. FollowView ties the address box, status bar and progress to
 * one tab at a time. Closing runs through closeEvent, which asks first and then saves the layout
 * before the tree goes.
 */
#include "frame/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "browser/CQuorinView.h"
#include "browser/CSitePermissionsDialog.h"
#include "browser/SitePermissions.h"
#include "frame/CAddressBar.h"
#include "frame/CBrowserTabs.h"
#include "frame/CommandTable.h"
#include "frame/ToolbarImages.h"
#include "treedoc/ProgramDirectory.h"
#include "treeview/CLeftView.h"
#include "ui/ModalUi.h"

namespace frame {

namespace {

// Commands only the browser pane handles: disabled while the tree is active
// (cut, copy, paste and undo are then enabled as the tree allows them).
constexpr int kBrowserOnlyCommands[] = {
    ID_EDIT_UNDO,     ID_EDIT_REDO,     ID_EDIT_CUT,        ID_EDIT_COPY,
    ID_EDIT_PASTE,    ID_EDIT_SELECT_ALL, ID_EDIT_FIND,     ID_TEXT_LARGEST,
    ID_TEXT_LARGER,   ID_TEXT_MEDIUM,   ID_TEXT_SMALLER,    ID_TEXT_SMALLEST,
    ID_VIEW_SOURCE,   ID_FILE_PRINT,    ID_FILE_PAGE_SETUP, ID_FILE_PROPERTIES,
};

// isAncestorOf does not count a widget as its own ancestor, hence the separate equality test. Null
// for either argument gives false, which OnFocusChanged relies on when no widget has the focus.
bool IsInside(const QWidget* widget, const QWidget* container) {
    return widget && container && (widget == container || container->isAncestorOf(widget));
}

}  // namespace

// The order of the steps matters. Menus, toolbars and ConnectCommands look actions up with
// m_actions.at, which throws for an id that CreateActions has not entered. ConnectCommands also
// needs the panes, the address box and the progress bar, as it ends up in FollowView. The default
// size comes before RestoreWindowLayout so that a saved one can replace it, and focus is watched
// only once everything a change touches exists.
CMainFrame::CMainFrame(ui::IModalUi& modalUi, QSettings& settings, QWidget* parent)
    : QMainWindow(parent), m_modalUi(modalUi), m_settings(settings) {
    setWindowTitle(QString::fromUtf8(kUntitledCaption));
    CreateActions();
    CreateMenus();
    CreateClient();
    CreateToolBars();
    CreateStatusBar();
    CreateDownloads();
    ConnectCommands();
    CreateBrowserPaneKeys();
    CreateHistory();
    CreateTabKeys();
    LoadTypedUrls();
    resize(1024, 720);
    RestoreWindowLayout();
    m_focusConnection =
        connect(qApp, &QApplication::focusChanged, this, &CMainFrame::OnFocusChanged);
    UpdateCommandStates();
}

// The child widgets are deleted by the QWidget base destructor, after members such as m_actions
// are gone. A signal sent by a dying child would then reach a handler that uses destroyed maps, so
// these connections are cut while the members still live.
CMainFrame::~CMainFrame() {
    // Focus moves and pages report while the panes are destroyed; by then
    // this is no frame.
    disconnect(m_focusConnection);
    // The tree's selection goes with its items, after the actions have gone.
    disconnect(m_treeStateConnection);
    // A handle whose view has already been deleted does no harm here: disconnect just returns
    // false.
    for (const QMetaObject::Connection& c : m_viewConnections) disconnect(c);
    for (const QMetaObject::Connection& c : m_pageExtraConnections) disconnect(c);
    disconnect(m_tabs, nullptr, this, nullptr);
}

// The tree is activated last, so it starts as the target of the shared commands and is given the
// focus whatever the two updates did with it.
void CMainFrame::OnInitialUpdate() {
    m_leftView->OnInitialUpdate();
    BrowserView()->OnInitialUpdate(QString::fromStdString(treedoc::ProgramDirectory()));
    ActivatePane(Pane::Tree);
}

// ------------------------------------------------------------ building

void CMainFrame::CreateActions() {
    for (const CommandInfo& info : Commands()) {
        auto* action = new QAction(QString::fromUtf8(info.text), this);
        action->setObjectName(QString::number(info.id));
        action->setData(info.id);
        // A prompt holds the status text and, after a line feed, the tooltip. For "Opens a
        // page\nOpen" lf is 12: the first 12 characters become the status tip and "Open", from
        // index 13, the tooltip. Without a line feed the whole prompt is the status tip and no
        // tooltip is set.
        if (info.prompt) {
            const QString prompt = QString::fromUtf8(info.prompt);
            const qsizetype lf = prompt.indexOf(u'\n');
            action->setStatusTip(lf < 0 ? prompt : prompt.left(lf));
            if (lf >= 0) action->setToolTip(prompt.mid(lf + 1));
        }
        m_actions[info.id] = action;
        // Accelerators work whether or not a menu shows the command.
        addAction(action);
    }
    // setShortcuts replaces an action's whole list, so the keys are gathered per command first.
    // Setting them one by one would leave a command with two accelerators only the last.
    std::map<int, QList<QKeySequence>> keys;
    for (const AcceleratorInfo& acc : Accelerators()) {
        keys[acc.id].append(QKeySequence(QString::fromLatin1(acc.keys)));
    }
    for (auto& [id, sequences] : keys) m_actions.at(id)->setShortcuts(sequences);
    for (int id : {int(ID_VIEW_NAVIGATION_BAR), int(ID_VIEW_TOOLBAR), int(ID_VIEW_STATUS_BAR)}) {
        m_actions.at(id)->setCheckable(true);
        m_actions.at(id)->setChecked(true);
    }
}

// Submenus are one level deep: target is either the top menu or a submenu hung directly under it.
// The rows A, kSubmenuBegin, B, kSubmenuEnd, C give A, a submenu holding B, then C in the top menu
// again.
void CMainFrame::CreateMenus() {
    for (const MenuInfo& info : Menus()) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(info.title));
        QMenu* target = menu;
        for (const MenuRow& row : info.rows) {
            if (row.id == kSeparator) {
                target->addSeparator();
            } else if (row.id == kSubmenuBegin) {
                target = menu->addMenu(QString::fromUtf8(row.text));
            } else if (row.id == kSubmenuEnd) {
                target = menu;
            } else {
                target->addAction(m_actions.at(row.id));
            }
        }
    }
}

bool CMainFrame::CreateClient() {
    m_wndSplitter = new QSplitter(Qt::Horizontal, this);
    m_wndSplitter->setObjectName(QStringLiteral("59648"));
    // OnNavigationBar hides the tree by giving it size 0, and a splitter honours that only for a
    // collapsible child; otherwise the tree would keep its minimum width.
    m_wndSplitter->setChildrenCollapsible(true);
    m_leftView = new CLeftView(m_modalUi, m_wndSplitter);
    // The home page is handed over as a function, so it is worked out when the tabs ask for it and
    // not fixed at construction. The tabs have a current view from here on, which the next lines
    // use.
    m_tabs = new CBrowserTabs(
        m_modalUi, [this] { return HomePageUrl(); }, m_wndSplitter);
    // The tree-page settings are the profile's: every tab shares them.
    BrowserView()->SetShowRemoteImages(
        m_settings.value(QStringLiteral("ShowRemoteImages"), true).toBool());
    BrowserView()->SetDataFolder(QString::fromStdString(treedoc::ProgramDirectory()));
    m_sitePermissions = new browser::SitePermissions(&m_settings, this);
    // The tree must be added first: the stretch factors below and the size lists in
    // OnNavigationBar address the panes by position, tree 0 and tabs 1.
    m_wndSplitter->addWidget(m_leftView);
    m_wndSplitter->addWidget(m_tabs);
    m_leftView->setMinimumWidth(0);
    // The tree keeps its width when the window is resized.
    m_wndSplitter->setStretchFactor(0, 0);
    m_wndSplitter->setStretchFactor(1, 1);
    setCentralWidget(m_wndSplitter);
    return true;
}

void CMainFrame::CreateToolBars() {
    m_wndToolBar = new QToolBar(this);
    m_wndToolBar->setObjectName(QString::number(ID_VIEW_TOOLBAR));
    m_wndToolBar->setIconSize(QSize(kToolbarImageSize, kToolbarImageSize));
    m_wndToolBar->setFloatable(false);
    m_wndToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_wndToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const ToolbarButtonInfo& button : MainToolbarButtons()) {
        QAction* action = m_actions.at(button.id);
        // The icon is set on the shared action, so menu rows of the same command can show it too.
        action->setIcon(MainToolbarIcon(button.image));
        m_wndToolBar->addAction(action);
        QWidget* widget = m_wndToolBar->widgetForAction(action);
        // Buttons whose command has no prompt show no tooltip.
        const CommandInfo* info = FindCommand(button.id);
        if (widget && (!info || !info->prompt)) widget->installEventFilter(this);
    }
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);

    m_wndAddressBar = new CAddressBar(m_actions.at(ID_GO), this);
    m_pAddressBox = m_wndAddressBar->GetAddressBox();
    // The current page's icon, in front of its address.
    if (m_pAddressBox) {
        m_addressIcon = m_pAddressBox->lineEdit()->addAction(QIcon(), QLineEdit::LeadingPosition);
        m_addressIcon->setObjectName(QStringLiteral("addressIcon"));
        // The icon takes no room in the address box until ShowPageIcon receives one that is not
        // null.
        m_addressIcon->setVisible(false);
    }
    addToolBar(Qt::TopToolBarArea, m_wndAddressBar);
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QString::number(ID_VIEW_STATUS_BAR));
    m_messagePane = new QLabel(QString::fromUtf8(kStatusIdle), bar);
    m_messagePane->setObjectName(QStringLiteral("messagePane"));
    // An ordinary widget is covered while a temporary message is shown, whereas those added with
    // addPermanentWidget below stay visible beside it.
    bar->addWidget(m_messagePane, 1);
    // QStatusBar reports a removed message as an empty one. The flag tells the end of a prompt
    // from other empty reports, so only the former resets the pane: a status text, then a prompt,
    // then its end leaves kStatusIdle, not the earlier text.
    connect(bar, &QStatusBar::messageChanged, this, [this](const QString& message) {
        // A prompt leaves the idle text behind it, as the framework does.
        if (!message.isEmpty()) {
            m_promptShown = true;
        } else if (m_promptShown) {
            m_promptShown = false;
            m_messagePane->setText(QString::fromUtf8(kStatusIdle));
        }
    });
    m_loadProgress = new QProgressBar(bar);
    m_loadProgress->setObjectName(QStringLiteral("loadProgress"));
    m_loadProgress->setRange(0, 100);
    m_loadProgress->setMaximumWidth(160);
    // Qt puts the percentage in place of %p, so at value 45 the bar reads "正在打开 45%".
    m_loadProgress->setFormat(QStringLiteral("正在打开 %p%"));
    m_loadProgress->hide();
    bar->addPermanentWidget(m_loadProgress);
    m_zoomPane = new QLabel(bar);
    m_zoomPane->setObjectName(QStringLiteral("zoomPane"));
    m_zoomPane->hide();
    bar->addPermanentWidget(m_zoomPane);
    const std::pair<int, const char*> indicators[] = {
        {ID_INDICATOR_CAPS, "CAP"}, {ID_INDICATOR_NUM, "NUM"}, {ID_INDICATOR_SCRL, "SCRL"}};
    for (const auto& [id, text] : indicators) {
        auto* pane = new QLabel(QString::fromLatin1(text), bar);
        pane->setObjectName(QString::number(id));
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setAlignment(Qt::AlignCenter);
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 10);
        // The platform gives no portable reading of the lock keys; the panes
        // are shown as the indicators of a key that is off.
        pane->setEnabled(false);
        bar->addPermanentWidget(pane);
        m_indicators[id] = pane;
    }
}

void CMainFrame::ConnectCommands() {
    // Connects a command to a handler with the frame as context. An id without an action throws
    // from at() during construction instead of leaving a dead command behind.
    auto on = [this](int id, auto handler) {
        connect(m_actions.at(id), &QAction::triggered, this, handler);
    };
    using browser::CQuorinView;
    on(ID_GO, [this] { OnGo(); });
    on(ID_GO_HOME, [this] { OnGoHome(); });
    on(ID_HELP_SOFTWARE_HOME, [this] { OnSoftwareHome(); });
    on(ID_GO_BACK, [this] { OnGoBack(); });
    on(ID_GO_FORWARD, [this] { OnGoForward(); });
    on(ID_VIEW_STOP, [this] { OnStop(); });
    on(ID_FILE_NEW, [this] { OnFileNew(); });
    on(ID_FILE_OPEN, [this] { OnFileOpen(); });
    on(ID_VIEW_NAVIGATION_BAR, [this] { OnNavigationBar(); });
    on(ID_VIEW_TOOLBAR, [this] { OnViewToolBar(); });
    on(ID_VIEW_STATUS_BAR, [this] { OnViewStatusBar(); });
    on(ID_VIEW_REFRESH, [this] { OnRefresh(); });
    on(ID_FILE_SAVE, [this] { OnFileSave(); });
    on(ID_APP_EXIT, [this] { close(); });
    on(ID_APP_ABOUT, [this] { emit aboutRequested(); });
    on(ID_FILE_SUBSCRIBE, [this] { m_leftView->OnSubscribe(m_pAddressBox->currentText()); });
    on(ID_IMPORT_OPML_NEWS, [this] { m_leftView->OnImportOpml(true); });
    on(ID_IMPORT_OPML_FAV, [this] { m_leftView->OnImportOpml(false); });
    on(ID_IMPORT_BOOKMARKS, [this] { m_leftView->OnImportBookmarks(); });
    on(ID_EXPORT_OPML, [this] { m_leftView->OnExportOpml(); });
    on(ID_EXPORT_BOOKMARKS, [this] { m_leftView->OnExportBookmarks(); });
    on(ID_NEXT_PANE, [this] { OnNextPane(); });
    on(ID_PREV_PANE, [this] { OnNextPane(); });  // with two panes, previous is next
    on(ID_SET_HOME_PAGE, [this] { OnSetHomePage(); });
    on(ID_CLEAR_TYPED_URLS, [this] { OnClearTypedUrls(); });
    on(ID_VIEW_HISTORY, [this] { OnViewHistory(); });
    on(ID_VIEW_DOWNLOADS, [this] { OnViewDownloads(); });
    on(ID_CLEAR_BROWSING_DATA, [this] { OnClearBrowsingData(); });
    on(ID_SITE_PERMISSIONS, [this] { OnSitePermissions(); });

    // The browser's own commands reach the current tab; only while the
    // browser is active (they are disabled otherwise).
    auto onView = [&on, this](int id, void (CQuorinView::*command)()) {
        on(id, [this, command] { (BrowserView()->*command)(); });
    };
    const std::pair<int, int> zoom[] = {{ID_TEXT_LARGEST, 4}, {ID_TEXT_LARGER, 3},
                                        {ID_TEXT_MEDIUM, 2},  {ID_TEXT_SMALLER, 1},
                                        {ID_TEXT_SMALLEST, 0}};
    // The level is copied into a capture of its own because C++17 does not let a lambda capture a
    // structured binding directly.
    for (auto [id, level] : zoom) {
        on(id, [this, zoomLevel = level] { BrowserView()->OnZoom(zoomLevel); });
    }
    // Cut, copy, paste and undo go to the active pane: the tree edits items.
    CLeftView* tree = m_leftView;
    // Returns one handler that picks the pane when it runs. It outlives this function, so it holds
    // both targets by value; onTree itself carries a copy of the tree pointer for the same reason.
    auto toPane = [this](auto onTree, void (CQuorinView::*onBrowser)()) {
        return [this, onTree, onBrowser] {
            if (m_activePane == Pane::Tree) {
                onTree();
            } else {
                (BrowserView()->*onBrowser)();
            }
        };
    };
    on(ID_EDIT_CUT, toPane([tree] { tree->OnCutItem(); }, &CQuorinView::OnEditCut));
    on(ID_EDIT_COPY, toPane([tree] { tree->OnCopyItem(); }, &CQuorinView::OnEditCopy));
    on(ID_EDIT_PASTE, toPane([tree] { tree->OnPasteItem(); }, &CQuorinView::OnEditPaste));
    on(ID_EDIT_UNDO, toPane([tree] { tree->OnUndo(); }, &CQuorinView::OnEditUndo));
    onView(ID_EDIT_SELECT_ALL, &CQuorinView::OnEditSelectAll);
    onView(ID_EDIT_REDO, &CQuorinView::OnEditRedo);
    onView(ID_EDIT_FIND, &CQuorinView::OnEditFind);
    onView(ID_VIEW_SOURCE, &CQuorinView::OnViewSource);
    onView(ID_FILE_PAGE_SETUP, &CQuorinView::OnFilePageSetup);
    onView(ID_FILE_PROPERTIES, &CQuorinView::OnFileProperties);
    onView(ID_FILE_PRINT, &CQuorinView::OnFilePrint);
    on(ID_NEW_TAB, [this] { OnNewTab(); });
    on(ID_CLOSE_TAB, [this] { m_tabs->CloseCurrentTab(); });
    on(ID_REOPEN_TAB, [this] { m_tabs->ReopenClosedTab(); });

    connect(m_leftView, &CLeftView::navigateRequested, this,
            [this](const QString& url) { NavigateTo(url); });
    connect(m_leftView, &CLeftView::statusTextRequested, this, &CMainFrame::SetStatusText);
    // The handle is kept because the destructor has to cut this connection before the actions go.
    m_treeStateConnection = connect(m_leftView, &CLeftView::commandStateChanged, this,
                                    &CMainFrame::UpdateCommandStates);
    // The tree's own 订阅 starts from what the address box holds.
    m_leftView->SetAddressSource([this] { return m_pAddressBox->currentText(); });
    // Ctrl+D adds the page the current tab shows.
    m_leftView->SetPageSource([this] {
        const CQuorinView* view = BrowserView();
        return CLeftView::PageShown{view->url().toString(), view->title()};
    });
    connect(m_tabs, &CBrowserTabs::currentViewChanged, this, &CMainFrame::FollowView);
    // Once every page has agreed to close, the window closes.
    connect(m_tabs, &CBrowserTabs::pagesAgreedToClose, this, &QWidget::close);
    // The first tab was made in CreateClient, before currentViewChanged was connected, so it has
    // to be followed by hand.
    FollowView(BrowserView());
    connect(m_wndToolBar, &QToolBar::visibilityChanged, this,
            [this](bool visible) { m_actions.at(ID_VIEW_TOOLBAR)->setChecked(visible); });
}

// Returns null for an unknown id. find is used because operator[] would insert a null action,
// which later at() calls would hand out.
QAction* CMainFrame::Action(int id) const {
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

QLabel* CMainFrame::IndicatorPane(int id) const {
    auto it = m_indicators.find(id);
    return it == m_indicators.end() ? nullptr : it->second;
}

// QAction offers its own text as tooltip when none is set, so leaving the tooltip empty would not
// silence a button. The event is swallowed here instead; everything else goes on to QMainWindow.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip && qobject_cast<QToolButton*>(watched)) return true;
    return QMainWindow::eventFilter(watched, event);
}

// ------------------------------------------------------------ active pane

void CMainFrame::OnFocusChanged(QWidget*, QWidget* now) {
    if (IsInside(now, m_leftView)) {
        m_activePane = Pane::Tree;
    } else if (IsInside(now, m_tabs)) {
        m_activePane = Pane::Browser;
    } else {
        return;  // the address box, a menu, another window: the pane stays
    }
    UpdateCommandStates();
}

// focusChanged fires only when the focus really moves, which it may not do while the window is
// hidden or inactive. The pane and the command states are therefore set here as well, not left to
// OnFocusChanged.
void CMainFrame::ActivatePane(Pane pane) {
    m_activePane = pane;
    QWidget* target = pane == Pane::Tree ? static_cast<QWidget*>(m_leftView) : BrowserView();
    target->setFocus(Qt::OtherFocusReason);
    UpdateCommandStates();
}

void CMainFrame::OnNextPane() {
    // A collapsed tree must not become active from the browser, as commands would then go to a
    // pane nobody sees. The way from the tree to the browser stays open.
    if (m_activePane == Pane::Browser && !NavigationBarShown()) return;
    ActivatePane(m_activePane == Pane::Tree ? Pane::Browser : Pane::Tree);
}

void CMainFrame::UpdateCommandStates() {
    const bool browserActive = m_activePane == Pane::Browser;
    // This pass must come first, as the branches below refine it. With the tree active, Copy is
    // switched off here and then on again if CanCopy allows it, while Find stays off. With the
    // browser active, Undo and Redo keep the value set here.
    for (int id : kBrowserOnlyCommands) m_actions.at(id)->setEnabled(browserActive);
    if (browserActive) {
        // Cut, copy and paste as the shown document allows each.
        m_actions.at(ID_EDIT_CUT)->setEnabled(BrowserView()->CanCut());
        m_actions.at(ID_EDIT_COPY)->setEnabled(BrowserView()->HasSelection());
        m_actions.at(ID_EDIT_PASTE)->setEnabled(BrowserView()->CanPaste());
    } else {
        // The tree's own: items to cut, copy and paste, and its last edit.
        m_actions.at(ID_EDIT_CUT)->setEnabled(m_leftView->CanCut());
        m_actions.at(ID_EDIT_COPY)->setEnabled(m_leftView->CanCopy());
        m_actions.at(ID_EDIT_PASTE)->setEnabled(m_leftView->CanPaste());
        m_actions.at(ID_EDIT_UNDO)->setEnabled(m_leftView->CanUndo());
    }
    m_actions.at(ID_VIEW_STOP)->setEnabled(m_pageLoading);
    OnUpdateNavigationBar();
    // isHidden is true only for a bar that was hidden itself, while isVisible is also false as
    // long as the frame is not shown. This is why the check marks are right even when the
    // constructor calls this method.
    m_actions.at(ID_VIEW_STATUS_BAR)->setChecked(!statusBar()->isHidden());
    m_actions.at(ID_VIEW_TOOLBAR)->setChecked(!m_wndToolBar->isHidden());
}

void CMainFrame::OnRefresh() {
    if (m_activePane == Pane::Tree) {
        m_leftView->OnRefresh();
    } else {
        BrowserView()->Refresh();
    }
}

void CMainFrame::OnFileSave() {
    if (m_activePane == Pane::Tree) {
        emit documentSaveRequested();
    } else {
        BrowserView()->OnFileSaveAs();
    }
}

// ------------------------------------------------------------ status bar

void CMainFrame::SetStatusText(const QString& text) {
    // The text replaces whatever the pane shows, a prompt included.
    m_promptShown = false;
    // clearMessage reports an empty message at once. With the flag already down, the handler in
    // CreateStatusBar does not take it for the end of a prompt and leaves the pane alone.
    statusBar()->clearMessage();
    m_messagePane->setText(text);
    // Drawn at once, as a download starting should show while the UI thread
    // works on; only the pane, as the other panes have not changed.
    m_messagePane->repaint();
}

// The temporary message lies over the label without changing its text, so it is asked first.
QString CMainFrame::MessagePaneText() const {
    const QString message = statusBar()->currentMessage();
    return message.isEmpty() ? m_messagePane->text() : message;
}

// ------------------------------------------------------------ page loading

browser::CQuorinView* CMainFrame::BrowserView() const { return m_tabs->CurrentView(); }

// A null icon hides the action, so a page without one does not keep the icon of the page before.
void CMainFrame::ShowPageIcon(const QIcon& icon) {
    if (!m_addressIcon) return;
    m_addressIcon->setIcon(icon);
    m_addressIcon->setVisible(!icon.isNull());
}

// Moves the frame from one tab to another. The old view's connections go first, or a tab in the
// background would go on changing the address and the progress bar. Signals tell only of later
// changes, so icon, zoom, loading state and address are then read from the new view directly. With
// a null view the frame follows nothing and shows what it showed before.
void CMainFrame::FollowView(browser::CQuorinView* view) {
    using browser::CQuorinView;
    for (const QMetaObject::Connection& c : m_viewConnections) disconnect(c);
    m_viewConnections.clear();
    if (!view) return;
    auto follow = [this](QMetaObject::Connection c) { m_viewConnections.push_back(std::move(c)); };
    follow(connect(view, &CQuorinView::documentCompleted, this, &CMainFrame::SetAddress));
    // The browser's status text goes into the message pane as it is: an
    // empty one empties the pane.
    follow(connect(view, &CQuorinView::statusTextChanged, this, &CMainFrame::SetStatusText));
    follow(connect(view, &QWebEngineView::loadStarted, this, &CMainFrame::OnLoadStarted));
    follow(connect(view, &QWebEngineView::loadProgress, this, &CMainFrame::OnLoadProgress));
    follow(connect(view, &QWebEngineView::loadFinished, this, &CMainFrame::OnLoadFinished));
    follow(
        connect(view, &CQuorinView::commandStateChanged, this, &CMainFrame::UpdateCommandStates));
    follow(connect(view, &QWebEngineView::iconChanged, this, &CMainFrame::ShowPageIcon));
    follow(
        connect(view, &CQuorinView::insecureChanged, m_wndAddressBar, &CAddressBar::SetInsecure));
    follow(connect(view, &CQuorinView::fullScreenChanged, this, &CMainFrame::OnPageFullScreen));
    follow(connect(view, &CQuorinView::notificationText, this, &CMainFrame::SetStatusText));
    follow(connect(view, &CQuorinView::popupBlocked, this, [this](const QUrl& url) {
        SetStatusText(QStringLiteral("已阻止弹出窗口: %1").arg(url.toString()));
    }));
    ShowPageIcon(view->icon());
    // Rounded because the product can fall just short of a whole number: 1.15 * 100 is
    // 114.99999999999999 in a double, which a plain cast would turn into 114.
    if (m_zoomPane) ShowZoom(qRound(view->zoomFactor() * 100));
    // The new tab may be in the middle of a load whose loadStarted went by unheard, so the page
    // itself is asked.
    m_pageLoading = view->page()->isLoading();
    m_loadProgress->setVisible(m_pageLoading);
    // The address box shows where the new tab is; a tab that has shown
    // nothing yet leaves the typed text alone.
    const QString shown = view->GetLocationURL();
    if (!shown.isEmpty()) SetAddress(shown);
    // Changing tabs takes the focus only if the browser already had the commands and the window is
    // in front; otherwise the user would be pulled out of the tree or another window.
    if (m_activePane == Pane::Browser && isActiveWindow()) view->setFocus(Qt::OtherFocusReason);
    UpdateCommandStates();
}

void CMainFrame::OnLoadStarted() {
    // The flag is stored besides enabling Stop because UpdateCommandStates sets Stop from it again
    // at each pane or selection change.
    m_pageLoading = true;
    m_loadProgress->setValue(0);
    m_loadProgress->show();
    m_actions.at(ID_VIEW_STOP)->setEnabled(true);
}

void CMainFrame::OnLoadProgress(int percent) { m_loadProgress->setValue(percent); }

// Takes no argument although loadFinished reports success, since both outcomes are handled alike.
// Only the current tab is connected, so BrowserView() is the view that finished.
void CMainFrame::OnLoadFinished() {
    m_pageLoading = false;
    m_loadProgress->hide();
    m_actions.at(ID_VIEW_STOP)->setEnabled(false);
    // Loaded, failed or stopped: the address box shows the page that is
    // really shown, not an address that never loaded.
    SetAddress(BrowserView()->GetLocationURL());
}

// ------------------------------------------------------------ panes and bars

void CMainFrame::OnNavigationBar() {
    m_bNavBar = m_bNavBar ? 0 : 1;
    const int total = m_wndSplitter->width();
    // With 1024 pixels and a default of 240 the sizes are {240, 784}, and hidden {0, 1024}. In a
    // splitter narrower than the default, max keeps the browser's share from going negative. A
    // width the user had dragged is not restored.
    if (m_bNavBar) {
        const int tree = DefaultTreePaneWidth();
        m_wndSplitter->setSizes({tree, std::max(0, total - tree)});
    } else {
        m_wndSplitter->setSizes({0, total});
    }
    OnUpdateNavigationBar();
}

// A click flips a checkable action before triggered is sent. Setting the mark from m_bNavBar makes
// it follow the pane's real state, and setChecked sends no triggered, so the command does not run
// again.
void CMainFrame::OnUpdateNavigationBar() {
    m_actions.at(ID_VIEW_NAVIGATION_BAR)->setChecked(m_bNavBar != 0);
}

void CMainFrame::OnViewToolBar() {
    // isHidden doubles as the new visibility: true for a hidden bar, which is then shown.
    m_wndToolBar->setVisible(m_wndToolBar->isHidden());
    UpdateCommandStates();
}

void CMainFrame::OnViewStatusBar() {
    statusBar()->setVisible(statusBar()->isHidden());
    UpdateCommandStates();
}

// Everything that can refuse comes before anything is torn down, so an ignored event leaves the
// window fully usable. Unless the session is ending, the close may take two passes: the first is
// ignored while pages are still being asked, and pagesAgreedToClose then calls close() again.
void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!m_treeWindowDestroyed && !ConfirmCloseWithDownloads()) {
        event->ignore();
        return;
    }
    // Pages whose beforeunload handler objects are asked first; the window
    // closes again once all have agreed (pagesAgreedToClose). The session's
    // end asks nobody.
    if (!m_closingWithoutQuestions && !m_tabs->PagesAgreeToClose()) {
        event->ignore();
        return;
    }
    // The tree saves its document before its window goes; once only.
    if (!m_treeWindowDestroyed) {
        // Set before the work starts, so a further close event, even one arriving during these
        // steps, neither saves the layout again nor destroys the tree twice.
        m_treeWindowDestroyed = true;
        m_tabs->ClosePopups();
        // A page in fullscreen: the window is remembered as it was before.
        if (BrowserView()->IsFullScreen()) {
            // Called directly so the bars and the tree are back before the layout is saved. Should
            // the page's own fullScreenChanged follow, the list is empty by then and the same
            // window state is set again.
            OnPageFullScreen(false);
            BrowserView()->ExitFullScreen();
        }
        // The layout includes the tree's open folders, so it is saved while the tree still has
        // them.
        SaveWindowLayout();
        m_leftView->DestroyWindow();
    }
    emit closing();
    QMainWindow::closeEvent(event);
}

void CMainFrame::OnSitePermissions() {
    browser::CSitePermissionsDialog dialog(*m_sitePermissions, this);
    m_modalUi.RunDialog(dialog);
}

// Only parts showing at the moment are hidden and remembered. If the user had switched the status
// bar off, it is not in the list and stays off when the page leaves fullscreen.
void CMainFrame::OnPageFullScreen(bool on) {
    if (on) {
        m_stateBeforeFullScreen = windowState();
        m_hiddenForFullScreen.clear();
        for (QWidget* part :
             {static_cast<QWidget*>(menuBar()), static_cast<QWidget*>(m_wndToolBar),
              static_cast<QWidget*>(m_wndAddressBar), static_cast<QWidget*>(statusBar()),
              static_cast<QWidget*>(m_leftView)}) {
            if (!part || part->isHidden()) continue;
            m_hiddenForFullScreen.append(part);
            part->hide();
        }
        // The fullscreen flag is added to the former state and masked out again on return, so a
        // maximized window comes back maximized.
        setWindowState(m_stateBeforeFullScreen | Qt::WindowFullScreen);
        return;
    }
    for (QWidget* part : m_hiddenForFullScreen) part->show();
    m_hiddenForFullScreen.clear();
    setWindowState(m_stateBeforeFullScreen & ~Qt::WindowFullScreen);
}

}  // namespace frame
