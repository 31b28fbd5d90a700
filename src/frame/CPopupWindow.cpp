/*
 * Shows one page beneath a read-only line that follows its address and icon. A close by the user
 * reaches closeEvent, which keeps the window open while the page is asked. The page's
 * closeRequested then runs CloseWithoutAsking, which closes for real.
 */
#include "frame/CPopupWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include "browser/CQuorinView.h"

namespace frame {

CPopupWindow::CPopupWindow(browser::CQuorinView* view, QWidget* parent)
    : QWidget(parent, Qt::Window), m_view(view), m_address(new QLineEdit(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("popupWindow"));
    m_address->setObjectName(QStringLiteral("popupAddress"));
    m_address->setReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_address);
    layout->addWidget(m_view);
    auto* icon = m_address->addAction(QIcon(), QLineEdit::LeadingPosition);
    connect(m_view, &QWebEngineView::iconChanged, icon,
            [icon](const QIcon& shown) { icon->setIcon(shown); });
    connect(m_view, &QWebEngineView::urlChanged, this, &CPopupWindow::ShowAddress);
    // The page answered the question, or closed itself (window.close()).
    connect(m_view, &browser::CQuorinView::closeRequested, this, &CPopupWindow::CloseWithoutAsking);
    ShowAddress();
}

// The view is deleted here, while ShowAddress can still use m_address; left to QWidget's
// destructor, it would go after this class's own part had gone.
CPopupWindow::~CPopupWindow() {
    // The page reports its last change of address while it goes.
    delete m_view;
}

void CPopupWindow::ShowAddress() {
    m_address->setText(m_view->GetLocationURL());
    // Back to the start, so a long address shows its host rather than its tail.
    m_address->setCursorPosition(0);
}

void CPopupWindow::CloseWithoutAsking() {
    // Set first, because close() runs closeEvent before it returns.
    m_closeAgreed = true;
    close();
}

void CPopupWindow::closeEvent(QCloseEvent* event) {
    if (!m_closeAgreed && m_view->MayAskBeforeClosing()) {
        // Closed once the page agrees (closeRequested).
        event->ignore();
        m_view->RequestClose();
        return;
    }
    QWidget::closeEvent(event);
}

}  // namespace frame
