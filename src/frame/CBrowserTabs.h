#pragma once
// The browser pane as tabs: one browser view per tab, all in one profile,
// the current one being the pane the frame's commands, address box, caption
// and status bar follow. Pages' new windows open here: tabs beside the
// current one (in the background for a middle click) and popup windows
// that keep their opener. Closed tabs are remembered for reopening; closing
// a tab, or the window, asks pages whose beforeunload handler objects.

#include <QPointer>
#include <QTabWidget>
#include <QUrl>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "browser/NewViewHost.h"

class QWebEngineProfile;

namespace ui {
class IModalUi;
}

namespace frame {

class CPopupWindow;

class CBrowserTabs : public QTabWidget, public browser::INewViewHost {
    Q_OBJECT

public:
    // `homePageUrl` gives what a new tab shows.
    CBrowserTabs(ui::IModalUi& modalUi, std::function<QString()> homePageUrl,
                 QWidget* parent = nullptr);
    ~CBrowserTabs() override;

    browser::CQuorinView* CurrentView() const;
    browser::CQuorinView* ViewAt(int index) const;
    QWebEngineProfile* Profile() const { return m_profile; }
    std::vector<CPopupWindow*> Popups() const;

    // A new, empty tab: after the current one's tabs, or at the end.
    browser::CQuorinView* OpenTab(bool inBackground, bool besideCurrent);
    // Ctrl+T: a tab with the home page, made current.
    void OpenHomeTab();
    // Ctrl+W, a tab's close button: the page is asked, then the tab goes.
    // The last tab closed leaves a fresh one with the home page.
    void CloseTab(int index);
    void CloseCurrentTab() { CloseTab(currentIndex()); }
    // Ctrl+Shift+T: the last closed tab, with its history.
    void ReopenClosedTab();
    bool HasClosedTabs() const { return !m_closed.empty(); }
    // Ctrl+Tab (+1), Ctrl+Shift+Tab (-1), round the ends.
    void SelectNextTab(int step);
    // Ctrl+1 ... Ctrl+8 the tab of that number, Ctrl+9 the last.
    void SelectTabNumber(int number);

    // Closing the window: true when every page agrees now; otherwise the
    // pages are asked one by one and pagesAgreedToClose follows when all
    // have. One that stays stops it; those that agreed before it close.
    bool PagesAgreeToClose();
    void ClosePopups();

    browser::CQuorinView* OpenNewView(Place place, const QRect& geometry) override;

signals:
    // The current tab changed (also for the first one): the frame and the
    // per-view pieces follow the new view.
    void currentViewChanged(browser::CQuorinView* view);
    void pagesAgreedToClose();
    // A view was made, for a tab or a popup: the per-view pieces attach to it.
    void viewCreated(browser::CQuorinView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ClosedTab {
        QUrl url;
        QByteArray history;
        int index;
    };
    enum class CloseRound { None, Asking, Agreed };

    browser::CQuorinView* NewView();
    void OnCurrentChanged(int index);
    void ShowTabLabel(browser::CQuorinView* view);
    void OnViewCloseRequested(browser::CQuorinView* view);
    void OnViewCloseRefused(browser::CQuorinView* view);
    void RemoveTab(browser::CQuorinView* view);
    void AskNextPage();

    ui::IModalUi& m_modalUi;
    std::function<QString()> m_homePageUrl;
    // Made first, gone last: every page of the tabs and popups lives in it.
    QWebEngineProfile* m_profile;  // the application's, shared by every tab and popup
    std::vector<QPointer<CPopupWindow>> m_popups;
    std::vector<QPointer<browser::CQuorinView>> m_removed;
    std::deque<ClosedTab> m_closed;
    // Tabs opened from the current one go after it, in the order opened.
    QPointer<browser::CQuorinView> m_openedFrom;
    int m_openedInRow = 0;
    CloseRound m_round = CloseRound::None;
    std::deque<QPointer<browser::CQuorinView>> m_toAsk;
    std::vector<QPointer<browser::CQuorinView>> m_agreed;
    QPointer<browser::CQuorinView> m_captionOwner;
};

}  // namespace frame
