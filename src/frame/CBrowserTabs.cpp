/*
 * Keeps the browser views as tabs and popup windows, and hands the window caption to the view of
 * the current tab. Closing is a question and an answer: a view gets RequestClose and replies
 * through closeRequested or closeRefused, and only then does RemoveTab take the tab out and
 * remember it for reopening. Closing the window runs a round through m_toAsk, one page at a time,
 * and m_round tells the reply handlers whether an answer can belong to it. These lists hold
 * QPointers, since a view may be deleted between question and answer.
 */
#include "frame/CBrowserTabs.h"

#include <QDataStream>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabBar>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <algorithm>

#include "browser/BrowserProfile.h"
#include "browser/CQuorinView.h"
#include "frame/CPopupWindow.h"
#include "frame/CommandTable.h"

namespace frame {

namespace {

// How many closed tabs can be reopened.
constexpr size_t kClosedTabsKept = 20;
// A tab's label is cut to this width; the whole title is its tooltip.
constexpr int kTabLabelWidth = 200;

QSize PopupSize(browser::INewViewHost::Place place, const QRect& asked, const QWidget* frame) {
    // Each side is raised to its minimum on its own: 100 by 400 becomes 200 by 400.
    if (asked.width() > 0 && asked.height() > 0) {
        return asked.size().expandedTo(QSize(200, 150));
    }
    if (place == browser::INewViewHost::Place::Window && frame) return frame->size() * 0.8;
    return {640, 480};
}

}  // namespace

using browser::CQuorinView;

CBrowserTabs::CBrowserTabs(ui::IModalUi& modalUi, std::function<QString()> homePageUrl,
                           QWidget* parent)
    : QTabWidget(parent),
      m_modalUi(modalUi),
      m_homePageUrl(std::move(homePageUrl)),
      // Cookies, site data and the cache outlive the run, for every tab.
      m_profile(browser::AppProfile()) {
    setObjectName(QStringLiteral("browserTabs"));
    setDocumentMode(true);
    setTabsClosable(true);
    setMovable(true);
    setElideMode(Qt::ElideRight);
    setUsesScrollButtons(true);
    // A modern browser shows its tab bar with a single tab too.
    tabBar()->setAutoHide(false);
    tabBar()->setSelectionBehaviorOnRemove(QTabBar::SelectRightTab);
    tabBar()->installEventFilter(this);
    connect(this, &QTabWidget::currentChanged, this, &CBrowserTabs::OnCurrentChanged);
    connect(this, &QTabWidget::tabCloseRequested, this, &CBrowserTabs::CloseTab);
    // Comes after the connections above, so that OnCurrentChanged runs for the first tab too. The
    // signals sent from here precede any connection the creator can make, so it has to pick up
    // this view through CurrentView.
    OpenTab(false, false);
}

CBrowserTabs::~CBrowserTabs() {
    // No current view is announced to a frame that is going.
    blockSignals(true);
    // Every page goes before the profile it lives in.
    for (QPointer<CPopupWindow>& popup : m_popups) delete popup.data();
    // These views have left the tabs but may still wait for their deleteLater. Those already
    // deleted read as null, and deleting null does nothing.
    for (QPointer<CQuorinView>& view : m_removed) delete view.data();
    while (count() > 0) {
        QWidget* page = widget(0);
        removeTab(0);
        delete page;
    }
    // The source windows of view source are the frame's.
    if (QWidget* frame = window(); frame && frame != this) {
        for (auto* shown : frame->findChildren<QWebEngineView*>(Qt::FindDirectChildrenOnly)) {
            if (shown->page() && shown->page()->profile() == m_profile) delete shown;
        }
    }
}

CQuorinView* CBrowserTabs::CurrentView() const { return ViewAt(currentIndex()); }

CQuorinView* CBrowserTabs::ViewAt(int index) const {
    return qobject_cast<CQuorinView*>(widget(index));
}

std::vector<CPopupWindow*> CBrowserTabs::Popups() const {
    std::vector<CPopupWindow*> shown;
    for (const QPointer<CPopupWindow>& popup : m_popups) {
        if (popup) shown.push_back(popup);
    }
    return shown;
}

CQuorinView* CBrowserTabs::NewView() {
    auto* view = new CQuorinView(m_modalUi, nullptr, m_profile);
    view->SetNewViewHost(this);
    view->SetCaptionOwner(false);
    // The same handlers are connected for popup views. indexOf gives -1 for those, so label, icon
    // and tab removal do nothing.
    connect(view, &CQuorinView::captionTitleChanged, this, [this, view] { ShowTabLabel(view); });
    connect(view, &QWebEngineView::urlChanged, this, [this, view] { ShowTabLabel(view); });
    connect(view, &QWebEngineView::iconChanged, this, [this, view](const QIcon& icon) {
        const int index = indexOf(view);
        if (index >= 0) setTabIcon(index, icon);
    });
    connect(view, &CQuorinView::closeRequested, this, [this, view] { OnViewCloseRequested(view); });
    connect(view, &CQuorinView::closeRefused, this, [this, view] { OnViewCloseRefused(view); });
    emit viewCreated(view);
    return view;
}

CQuorinView* CBrowserTabs::OpenTab(bool inBackground, bool besideCurrent) {
    CQuorinView* view = NewView();
    int at = count();
    if (besideCurrent && count() > 0) {
        CQuorinView* current = CurrentView();
        // The count of tabs opened in a row belongs to one source view; when another view is
        // current, it starts again from zero.
        if (current != m_openedFrom) {
            m_openedFrom = current;
            m_openedInRow = 0;
        }
        // With the current tab at 2, background tabs opened from it land at 3, 4 and 5. The limit
        // keeps the position valid when some of them have closed meanwhile.
        at = std::min(currentIndex() + 1 + m_openedInRow, count());
        ++m_openedInRow;
    }
    insertTab(at, view, QStringLiteral("新页签"));
    if (!inBackground) setCurrentIndex(at);
    return view;
}

void CBrowserTabs::OpenHomeTab() {
    CQuorinView* view = OpenTab(false, false);
    if (m_homePageUrl) view->Navigate2(m_homePageUrl());
}

void CBrowserTabs::ShowTabLabel(CQuorinView* view) {
    const int index = indexOf(view);
    if (index < 0) return;
    QString label = view->CaptionTitle();
    if (label.isEmpty()) label = view->GetLocationURL();
    if (label.isEmpty()) label = QStringLiteral("新页签");
    setTabToolTip(index, label);
    // "&" would be taken for a mnemonic.
    QString shown = tabBar()->fontMetrics().elidedText(label, Qt::ElideRight, kTabLabelWidth);
    // Doubled after the cut, so the extra characters take none of the width and no pair is split.
    setTabText(index, shown.replace(u'&', QStringLiteral("&&")));
}

void CBrowserTabs::OnCurrentChanged(int index) {
    // When the last tab has gone the index is -1 and the view null: the old owner gives up the
    // caption, and listeners are told of a null view.
    CQuorinView* view = ViewAt(index);
    if (m_captionOwner && m_captionOwner != view) m_captionOwner->SetCaptionOwner(false);
    m_captionOwner = view;
    if (view) {
        view->SetCaptionOwner(true);
        // Otherwise the window would keep the title of the tab just left.
        if (!view->HasCaptionTitle() && window()) {
            window()->setWindowTitle(QString::fromUtf8(kUntitledCaption));
        }
    }
    emit currentViewChanged(view);
}

void CBrowserTabs::CloseTab(int index) {
    if (CQuorinView* view = ViewAt(index)) view->RequestClose();
}

void CBrowserTabs::OnViewCloseRequested(CQuorinView* view) {
    // Only the page at the front of the queue has been asked by the round. A request from any
    // other view, such as a tab closed by its button meanwhile, removes that tab at once.
    if (m_round == CloseRound::Asking && !m_toAsk.empty() && m_toAsk.front() == view) {
        m_toAsk.pop_front();
        m_agreed.push_back(view);
        // Out of the engine's signal before the next page is asked.
        QTimer::singleShot(0, this, &CBrowserTabs::AskNextPage);
        return;
    }
    RemoveTab(view);
}

void CBrowserTabs::OnViewCloseRefused(CQuorinView* view) {
    // Outside a round a refusal needs no work: the tab was never taken out.
    if (m_round != CloseRound::Asking || m_toAsk.empty() || m_toAsk.front() != view) return;
    m_round = CloseRound::None;
    m_toAsk.clear();
    // The pages that agreed have run their unload handlers: they close.
    std::vector<QPointer<CQuorinView>> agreed;
    // Emptied before the loop, because RemoveTab emits signals and may open a new tab.
    agreed.swap(m_agreed);
    for (QPointer<CQuorinView>& left : agreed) {
        if (left && indexOf(left) >= 0) RemoveTab(left);
    }
    if (indexOf(view) >= 0) setCurrentWidget(view);
}

void CBrowserTabs::RemoveTab(CQuorinView* view) {
    const int index = indexOf(view);
    if (index < 0) return;
    // Position and history are taken while the view is still a tab. One with an empty URL is not
    // remembered.
    ClosedTab closed{view->url(), {}, index};
    if (!closed.url.isEmpty()) {
        QDataStream stream(&closed.history, QIODevice::WriteOnly);
        stream << *view->history();
        m_closed.push_back(std::move(closed));
        // The oldest is at the front and goes when a 21st arrives; ReopenClosedTab takes from the
        // back.
        if (m_closed.size() > kClosedTabsKept) m_closed.pop_front();
    }
    // Out of the tabs at once; deleted once its own signal has returned.
    disconnect(view, nullptr, this, nullptr);
    removeTab(index);
    view->hide();
    // Drops the entries of views deleted since, so the list does not grow with each closed tab.
    m_removed.erase(std::remove(m_removed.begin(), m_removed.end(), nullptr), m_removed.end());
    m_removed.emplace_back(view);
    view->deleteLater();
    if (count() == 0) OpenHomeTab();
}

void CBrowserTabs::ReopenClosedTab() {
    if (m_closed.empty()) return;
    const ClosedTab closed = m_closed.back();
    m_closed.pop_back();
    CQuorinView* view = NewView();
    // Fewer tabs may be left than when it closed: one closed at 5 returns at 3 when three remain.
    const int at = std::min(closed.index, count());
    insertTab(at, view, QStringLiteral("新页签"));
    setCurrentIndex(at);
    QDataStream stream(closed.history);
    stream >> *view->history();
    // The saved URL is the fallback, for a history that does not read back or leaves the view
    // without a URL.
    if (stream.status() != QDataStream::Ok || view->url().isEmpty()) view->load(closed.url);
}

void CBrowserTabs::SelectNextTab(int step) {
    if (count() == 0) return;
    // In C++ the remainder keeps the sign of the left side, so the count is added once more: from
    // tab 0 of 4, a step of -1 gives -1, then 3.
    setCurrentIndex(((currentIndex() + step) % count() + count()) % count());
}

void CBrowserTabs::SelectTabNumber(int number) {
    if (number == 9) {
        setCurrentIndex(count() - 1);
    } else if (number >= 1 && number <= count()) {
        setCurrentIndex(number - 1);
    }
}

CQuorinView* CBrowserTabs::OpenNewView(Place place, const QRect& geometry) {
    if (place == Place::ForegroundTab || place == Place::BackgroundTab) {
        return OpenTab(place == Place::BackgroundTab, true);
    }
    CQuorinView* view = NewView();
    // A popup's view has its own window's caption. It is not put in m_captionOwner, so a change of
    // tab does not take the caption from it.
    view->SetCaptionOwner(true);
    auto* popup = new CPopupWindow(view, window());
    // The size a page asks for is its own; the address line comes on top.
    const QSize size = PopupSize(place, geometry, window());
    popup->resize(size.width(), size.height() + popup->AddressLine()->sizeHint().height());
    // A top left corner of (0, 0) counts as no position given, and the popup is then not moved.
    if (geometry.width() > 0 && geometry.height() > 0 && !geometry.topLeft().isNull()) {
        popup->move(geometry.topLeft());
    }
    m_popups.erase(std::remove(m_popups.begin(), m_popups.end(), nullptr), m_popups.end());
    m_popups.emplace_back(popup);
    popup->show();
    return view;
}

bool CBrowserTabs::PagesAgreeToClose() {
    // Agreed is never reset, so the close that follows pagesAgreedToClose passes straight through.
    // While a round is running, a repeated attempt gets false and does not ask again.
    if (m_round == CloseRound::Agreed) return true;
    if (m_round == CloseRound::Asking) return false;
    m_toAsk.clear();
    m_agreed.clear();
    for (int i = 0; i < count(); ++i) {
        if (ViewAt(i)->MayAskBeforeClosing()) m_toAsk.emplace_back(ViewAt(i));
    }
    for (CPopupWindow* popup : Popups()) {
        if (popup->View()->MayAskBeforeClosing()) m_toAsk.emplace_back(popup->View());
    }
    // With nobody to ask, the answer is the return value alone; pagesAgreedToClose is not emitted.
    if (m_toAsk.empty()) {
        m_round = CloseRound::Agreed;
        return true;
    }
    m_round = CloseRound::Asking;
    AskNextPage();
    return false;
}

void CBrowserTabs::AskNextPage() {
    // This may arrive by the zero timer after a refusal has already ended the round.
    if (m_round != CloseRound::Asking) return;
    while (!m_toAsk.empty() && !m_toAsk.front()) m_toAsk.pop_front();
    // Views deleted while waiting were skipped above, so an empty queue means that no objection is
    // left.
    if (m_toAsk.empty()) {
        m_round = CloseRound::Agreed;
        emit pagesAgreedToClose();
        return;
    }
    // Answered through closeRequested or closeRefused.
    m_toAsk.front()->RequestClose();
}

void CBrowserTabs::ClosePopups() {
    for (CPopupWindow* popup : Popups()) popup->CloseWithoutAsking();
}

bool CBrowserTabs::eventFilter(QObject* watched, QEvent* event) {
    // A middle click on a tab closes it, as in every browser.
    if (watched == tabBar() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::MiddleButton) {
            // The bar is the watched widget, so the mouse position is already in its coordinates.
            // A click beside the tabs gives -1 and goes on to the base class.
            const int index = tabBar()->tabAt(mouse->position().toPoint());
            if (index >= 0) {
                CloseTab(index);
                return true;
            }
        }
    }
    return QTabWidget::eventFilter(watched, event);
}

}  // namespace frame
