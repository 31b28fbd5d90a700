// The keys every browser has, while the browser pane has the focus: reload,
// stop, back and forward, find and the text sizes (find in the address box
// too), and the address box's own keys anywhere in the window. The others are
// bound to widgets, not to the window, so the tree and the address box keep
// their own meaning for them; the menus' accelerator table is not touched.
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <QWebEnginePage>
#include <cmath>

#include "browser/CFindDialog.h"
#include "browser/CQuorinView.h"
#include "frame/CMainFrame.h"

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

}  // namespace

void CMainFrame::CreateBrowserPaneKeys() {
    browser::CQuorinView* view = m_browserView;
    auto bind = [this, view](std::initializer_list<const char*> keys, auto handler) {
        for (const char* key : keys) {
            auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(key)), view);
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this, handler);
        }
    };
    bind({"F5", "Ctrl+R"}, [view] { view->Refresh(); });
    bind({"Esc"}, [view] { view->Stop(); });
    bind({"Alt+Left"}, [view] { view->GoBack(); });
    bind({"Alt+Right"}, [view] { view->GoForward(); });
    bind({"Ctrl+F"}, [view] { view->OnEditFind(); });
    bind({"F3"}, [this] { OnFindAgain(false); });
    bind({"Shift+F3"}, [this] { OnFindAgain(true); });
    // Ctrl+= is Ctrl+plus without Shift on most keyboards.
    bind({"Ctrl++", "Ctrl+="}, [this] { OnZoomStep(+1); });
    bind({"Ctrl+-"}, [this] { OnZoomStep(-1); });
    bind({"Ctrl+0"}, [view] { view->OnZoom(2); });

    // Wherever the focus is, these go to the address box, as in every
    // browser: neither the tree nor the box has a meaning of its own for
    // them, and what is typed next must not go to the tree's type-ahead.
    for (const char* key : {"Ctrl+L", "Alt+D"}) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(key)), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { OnFocusAddressBox(); });
    }

    // Go leaves the focus in the address box; finding in the page works from
    // there too.
    if (!m_pAddressBox) return;
    auto* find = new QShortcut(QKeySequence(QStringLiteral("Ctrl+F")), m_pAddressBox);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [view] { view->OnEditFind(); });
}

void CMainFrame::OnFindAgain(bool backwards) {
    browser::CFindDialog* dialog = m_browserView->FindDialog();
    const QString text = dialog ? dialog->TextBox()->text() : QString();
    if (text.isEmpty()) {
        // Nothing searched for yet: ask what to find.
        m_browserView->OnEditFind();
        return;
    }
    QWebEnginePage::FindFlags flags;
    if (backwards) flags |= QWebEnginePage::FindBackward;
    if (dialog->MatchCaseBox()->isChecked()) flags |= QWebEnginePage::FindCaseSensitively;
    m_browserView->page()->findText(text, flags);
}

void CMainFrame::OnZoomStep(int step) {
    const int level = NearestZoomLevel(m_browserView->zoomFactor()) + step;
    if (level < 0 || level >= browser::CQuorinView::kZoomLevels) return;
    m_browserView->OnZoom(level);
}

void CMainFrame::OnFocusAddressBox() {
    if (!m_pAddressBox) return;
    m_pAddressBox->setFocus(Qt::ShortcutFocusReason);
    m_pAddressBox->lineEdit()->selectAll();
}

}  // namespace frame
