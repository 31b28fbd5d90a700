// The tab keys, window-wide as in every browser (the tree and the address
// box have no meaning of their own for them): Ctrl+T, Ctrl+W, Ctrl+Shift+T,
// Ctrl+Tab and Ctrl+Shift+Tab (also Ctrl+PgDown / PgUp), Ctrl+1 ... Ctrl+9.
// They are shortcuts of the window, not accelerators of the menus' table.
#include <QKeySequence>
#include <QShortcut>
#include <QTabBar>
#include <QToolButton>
#include <functional>

#include "browser/CQuorinView.h"
#include "frame/CBrowserTabs.h"
#include "frame/CMainFrame.h"

namespace frame {

void CMainFrame::CreateTabKeys() {
    auto bind = [this](const QString& key, std::function<void()> handler) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, std::move(handler));
    };
    bind(QStringLiteral("Ctrl+T"), [this] { Action(ID_NEW_TAB)->trigger(); });
    bind(QStringLiteral("Ctrl+W"), [this] { Action(ID_CLOSE_TAB)->trigger(); });
    bind(QStringLiteral("Ctrl+Shift+T"), [this] { Action(ID_REOPEN_TAB)->trigger(); });
    for (const char* key : {"Ctrl+Tab", "Ctrl+PgDown"}) {
        bind(QString::fromLatin1(key), [this] { m_tabs->SelectNextTab(+1); });
    }
    for (const char* key : {"Ctrl+Shift+Tab", "Ctrl+Shift+Backtab", "Ctrl+PgUp"}) {
        bind(QString::fromLatin1(key), [this] { m_tabs->SelectNextTab(-1); });
    }
    for (int number = 1; number <= 9; ++number) {
        bind(QStringLiteral("Ctrl+%1").arg(number),
             [this, number] { m_tabs->SelectTabNumber(number); });
    }

    auto* newTab = new QToolButton(m_tabs);
    newTab->setObjectName(QStringLiteral("newTabButton"));
    newTab->setAutoRaise(true);
    newTab->setText(QStringLiteral("+"));
    newTab->setToolTip(QStringLiteral("新建页签 (Ctrl+T)"));
    connect(newTab, &QToolButton::clicked, this, [this] { OnNewTab(); });
    m_tabs->setCornerWidget(newTab, Qt::TopRightCorner);
}

void CMainFrame::OnNewTab() {
    m_tabs->OpenHomeTab();
    // What the reader does next is type an address.
    if (m_pAddressBox) OnFocusAddressBox();
}

}  // namespace frame
