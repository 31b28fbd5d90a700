// The frame's part in the history of visited pages: the store (one per
// window, in the user's data folder), each view recording into it and
// keeping its zoom per site, completion of the address box, the 历史记录
// window and the back and forward lists of the toolbar buttons.
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>
#include <QWebEngineHistory>

#include "browser/CQuorinView.h"
#include "browser/HistoryStore.h"
#include "browser/PageHistory.h"
#include "browser/SiteZoom.h"
#include "frame/AddressCompletion.h"
#include "frame/CBrowserTabs.h"
#include "frame/CHistoryWindow.h"
#include "frame/CMainFrame.h"
#include "treedoc/TreeFormat.h"
#include "treeview/CLeftView.h"
#include "treeview/CTreeItem.h"

namespace frame {

namespace {

// How many pages a back or forward list shows.
constexpr int kHistoryMenuItems = 15;

// The items of favourites documents the tree has loaded, with a web
// address: what the user keeps links of.
std::vector<CompletionLink> LoadedFavourites(const QTreeWidget* tree) {
    std::vector<CompletionLink> links;
    std::vector<const QTreeWidgetItem*> pending;
    pending.reserve(static_cast<size_t>(tree->topLevelItemCount()));
    for (int i = 0; i < tree->topLevelItemCount(); ++i) pending.push_back(tree->topLevelItem(i));
    while (!pending.empty()) {
        const QTreeWidgetItem* item = pending.back();
        pending.pop_back();
        for (int i = 0; i < item->childCount(); ++i) pending.push_back(item->child(i));
        const auto* treeItem = dynamic_cast<const CTreeItem*>(item);
        if (!treeItem || !treeItem->Node()) continue;
        const std::string href = treeItem->Node().GetAttribute(treedoc::kAttrHref);
        if (href.rfind("http://", 0) != 0 && href.rfind("https://", 0) != 0) continue;
        const dom::Node root = treeItem->Node().OwnerDocument().DocumentElement();
        const std::string type = root ? root.GetAttribute(treedoc::kAttrType) : std::string();
        if (type != "fav" && type != "hot") continue;
        links.push_back({item->text(0), QString::fromStdString(href)});
    }
    return links;
}

}  // namespace

void CMainFrame::CreateHistory() {
    m_history = new browser::HistoryStore(browser::HistoryStore::DefaultPath(), this);
    connect(m_history, &browser::HistoryStore::problem, this, &CMainFrame::SetStatusText);
    if (!m_history->OpenProblem().isEmpty()) SetStatusText(m_history->OpenProblem());
    // Every view records its visits and keeps its sites' zoom: the tabs there
    // are now, and each one made later (popups too).
    for (int i = 0; i < m_tabs->count(); ++i) AttachPageExtras(m_tabs->ViewAt(i));
    connect(m_tabs, &CBrowserTabs::viewCreated, this, &CMainFrame::AttachPageExtras);
    // 清除浏览数据 → 浏览历史 clears the store too.
    SetHistoryClearer([this] { m_history->ClearHistory(); });

    if (m_pAddressBox) {
        QComboBox* box = m_pAddressBox;
        m_completion = new AddressCompletionModel(
            m_history, [this] { return LoadedFavourites(m_leftView); },
            [box] {
                std::vector<CompletionLink> typed;
                typed.reserve(static_cast<size_t>(box->count()));
                for (int i = 0; i < box->count(); ++i) typed.push_back({{}, box->itemText(i)});
                return typed;
            },
            this);
        AttachAddressCompletion(m_pAddressBox, m_completion, [this] { OnGo(); });
    }
    AttachHistoryMenus();
}

void CMainFrame::AttachPageExtras(browser::CQuorinView* view) {
    view->SetSitePermissions(m_sitePermissions);
    new browser::PageHistory(*m_history, view);
    auto* zoom = new browser::SiteZoom(m_settings, view);
    // Kept to be let go when the frame goes: its views report while they are
    // destroyed, when this is a frame no more.
    m_pageExtraConnections.push_back(
        connect(zoom, &browser::SiteZoom::zoomShown, this, [this, view](int percent) {
            if (view == BrowserView()) ShowZoom(percent);
        }));
    m_pageExtraConnections.push_back(
        connect(view, &browser::CQuorinView::message, this, [this, view](const QString& text) {
            if (view == BrowserView()) SetStatusText(text);
        }));
}

void CMainFrame::ShowZoom(int percent) {
    m_zoomPane->setText(QStringLiteral("%1%").arg(percent));
    m_zoomPane->setVisible(percent != 100);
}

void CMainFrame::AttachHistoryMenus() {
    for (bool forward : {false, true}) {
        QAction* action = m_actions.at(forward ? ID_GO_FORWARD : ID_GO_BACK);
        auto* menu = new QMenu(this);
        menu->setObjectName(forward ? QStringLiteral("forwardList") : QStringLiteral("backList"));
        connect(menu, &QMenu::aboutToShow, this,
                [this, menu, forward] { FillHistoryMenu(menu, forward); });
        (forward ? m_forwardMenu : m_backMenu) = menu;
        auto* button = qobject_cast<QToolButton*>(m_wndToolBar->widgetForAction(action));
        if (!button) continue;
        // A long press shows the list; a click still goes one page.
        button->setMenu(menu);
        button->setPopupMode(QToolButton::DelayedPopup);
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(button, &QWidget::customContextMenuRequested, this,
                [button, menu](const QPoint& at) { menu->popup(button->mapToGlobal(at)); });
    }
}

QMenu* CMainFrame::HistoryMenu(bool forward) const { return forward ? m_forwardMenu : m_backMenu; }

CHistoryWindow* CMainFrame::HistoryWindow() const { return m_historyWindow; }

void CMainFrame::FillHistoryMenu(QMenu* menu, bool forward) {
    menu->clear();
    QWebEngineHistory* history = BrowserView()->history();
    const QList<QWebEngineHistoryItem> items =
        forward ? history->forwardItems(kHistoryMenuItems) : history->backItems(kHistoryMenuItems);
    // Nearest first, as browsers list them.
    for (qsizetype n = 0; n < items.size(); ++n) {
        const QWebEngineHistoryItem& item = forward ? items[n] : items[items.size() - 1 - n];
        QString text = item.title().isEmpty() ? item.url().toString() : item.title();
        text.replace(u'&', QStringLiteral("&&"));
        QAction* entry = menu->addAction(text);
        entry->setToolTip(item.url().toString());
        connect(entry, &QAction::triggered, this,
                [this, item] { BrowserView()->history()->goToItem(item); });
    }
    if (items.isEmpty()) menu->addAction(QStringLiteral("(无)"))->setEnabled(false);
}

void CMainFrame::OnViewHistory() {
    if (!m_history) return;
    if (!m_historyWindow) {
        m_historyWindow = new CHistoryWindow(*m_history, this);
        connect(m_historyWindow, &CHistoryWindow::openRequested, this,
                [this](const QString& address) { BrowserView()->Navigate2(address); });
    }
    m_historyWindow->Reload();
    m_historyWindow->show();
    m_historyWindow->raise();
    m_historyWindow->activateWindow();
}

}  // namespace frame
