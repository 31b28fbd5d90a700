// The keys every browser has, while the browser pane has the focus: reload,
// stop, back and forward, find and the text sizes (find in the address box
// too), and the address box's own keys anywhere in the window. The others are
// bound to widgets, not to the window, so the tree and the address box keep
// their own meaning for them; the menus' accelerator table is not touched.
// The mouse's back and forward buttons work anywhere in the window.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>
#include <QWebEnginePage>
#include <cmath>
#include <functional>

#include "browser/CFindDialog.h"
#include "browser/CQuorinView.h"
#include "frame/CBrowserTabs.h"
#include "frame/CMainFrame.h"
#include "treeview/CLeftView.h"

namespace frame {

namespace {

// The text size nearest to the browser's zoom: the user may have zoomed by
// other means (a pinch) in between.
int NearestZoomLevel(qreal factor) {
    using browser::CQuorinView;
    int best = 0;
    for (int level = 1; level < CQuorinView::kZoomLevels; ++level) {
        if (std::abs(CQuorinView::ZoomFactorForLevel(level) - factor) <
            std::abs(CQuorinView::ZoomFactorForLevel(best) - factor)) {
            best = level;
        }
    }
    return best;
}

// The mouse's back and forward buttons over a window, outside its page: they
// go back or forward when released, as over the page. The press is taken
// too, so that the tree does not select the row under the pointer.
class HistoryButtons : public QObject {
public:
    HistoryButtons(QWidget* window, QWidget* page, std::function<void(bool)> go)
        : QObject(window), m_window(window), m_page(page), m_go(std::move(go)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseButtonDblClick) {
            return false;
        }
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        if (button != Qt::BackButton && button != Qt::ForwardButton) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !m_page || widget->window() != m_window || widget == m_page ||
            m_page->isAncestorOf(widget)) {
            return false;
        }
        if (type == QEvent::MouseButtonRelease) m_go(button == Qt::ForwardButton);
        return true;
    }

private:
    QWidget* m_window;
    QPointer<QWidget> m_page;  // goes first when the window does
    std::function<void(bool)> m_go;
};

}  // namespace

void CMainFrame::CreateBrowserPaneKeys() {
    // Bound to the tabs, acting on the current one.
    QWidget* pane = m_tabs;
    auto bind = [this, pane](std::initializer_list<const char*> keys, auto handler) {
        for (const char* key : keys) {
            auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(key)), pane);
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this, handler);
        }
    };
    bind({"F5", "Ctrl+R"}, [this] { BrowserView()->Refresh(); });
    bind({"Esc"}, [this] { BrowserView()->Stop(); });
    bind({"Alt+Left"}, [this] { BrowserView()->GoBack(); });
    bind({"Alt+Right"}, [this] { BrowserView()->GoForward(); });
    bind({"Ctrl+F"}, [this] { BrowserView()->OnEditFind(); });
    bind({"Ctrl+P"}, [this] { BrowserView()->OnFilePrint(); });
    bind({"F3"}, [this] { OnFindAgain(false); });
    bind({"Shift+F3"}, [this] { OnFindAgain(true); });
    // Ctrl+= is Ctrl+plus without Shift on most keyboards.
    bind({"Ctrl++", "Ctrl+="}, [this] { OnZoomStep(+1); });
    bind({"Ctrl+-"}, [this] { OnZoomStep(-1); });
    bind({"Ctrl+0"}, [this] { BrowserView()->OnZoom(2); });
    // The tree has the key itself (it knows the favourites folders).
    bind({"Ctrl+D"}, [this] { m_leftView->OnAddPageToFavourites(); });

    // Wherever the focus is, these go to the address box, as in every
    // browser: neither the tree nor the box has a meaning of its own for
    // them, and what is typed next must not go to the tree's type-ahead.
    for (const char* key : {"Ctrl+L", "Alt+D"}) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(key)), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { OnFocusAddressBox(); });
    }

    // The page answers the mouse's history buttons itself; the rest of the
    // window (the tree, the bars) learns them here.
    qApp->installEventFilter(new HistoryButtons(this, pane, [this](bool forward) {
        if (forward) {
            OnGoForward();
        } else {
            OnGoBack();
        }
    }));

    // Go leaves the focus in the address box; finding in the page works from
    // there too.
    if (!m_pAddressBox) return;
    auto* find = new QShortcut(QKeySequence(QStringLiteral("Ctrl+F")), m_pAddressBox);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] { BrowserView()->OnEditFind(); });
}

void CMainFrame::OnFindAgain(bool backwards) {
    browser::CFindDialog* dialog = BrowserView()->FindDialog();
    const QString text = dialog ? dialog->TextBox()->text() : QString();
    if (text.isEmpty()) {
        // Nothing searched for yet: ask what to find.
        BrowserView()->OnEditFind();
        return;
    }
    QWebEnginePage::FindFlags flags;
    if (backwards) flags |= QWebEnginePage::FindBackward;
    if (dialog->MatchCaseBox()->isChecked()) flags |= QWebEnginePage::FindCaseSensitively;
    BrowserView()->page()->findText(text, flags);
}

void CMainFrame::OnZoomStep(int step) {
    const int level = NearestZoomLevel(BrowserView()->zoomFactor()) + step;
    if (level < 0 || level >= browser::CQuorinView::kZoomLevels) return;
    BrowserView()->OnZoom(level);
}

void CMainFrame::OnFocusAddressBox() {
    if (!m_pAddressBox) return;
    m_pAddressBox->setFocus(Qt::ShortcutFocusReason);
    m_pAddressBox->lineEdit()->selectAll();
}

}  // namespace frame
