// The keys every browser has, while the browser pane has the focus: reload,
// stop, back and forward, find, the address box and the text sizes (find and
// the address box in the address box too). They are bound to widgets, not to
// the window, so the tree and the address box keep their own meaning for the
// other keys; the menus' accelerator table is not touched.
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
    bind({"Ctrl+L", "Alt+D"}, [this] { OnFocusAddressBox(); });
    // Ctrl+= is Ctrl+plus without Shift on most keyboards.
    bind({"Ctrl++", "Ctrl+="}, [this] { OnZoomStep(+1); });
    bind({"Ctrl+-"}, [this] { OnZoomStep(-1); });
    bind({"Ctrl+0"}, [view] { view->OnZoom(2); });

    // Go leaves the focus in the address box; finding in the page and
    // selecting the address to type over it work from there too, as in
    // every browser. The box's own editing keys are not among these.
    if (!m_pAddressBox) return;
    auto bindInBox = [this](const char* key, auto handler) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(key)), m_pAddressBox);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, handler);
    };
    bindInBox("Ctrl+L", [this] { OnFocusAddressBox(); });
    bindInBox("Alt+D", [this] { OnFocusAddressBox(); });
    bindInBox("Ctrl+F", [view] { view->OnEditFind(); });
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
