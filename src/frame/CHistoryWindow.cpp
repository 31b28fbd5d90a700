/*
 * Lists what HistoryStore::Search returns as rows and sends deletions back to the store. Typing,
 * deleting, clearing and, while the window is visible, store changes all lead to Reload, which
 * builds the rows anew and sets both buttons, so no row is edited in place. Opening a page is left
 * to whoever listens to openRequested.
 */
#include "frame/CHistoryWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "browser/HistoryStore.h"

namespace frame {

namespace {
constexpr int kIdRole = Qt::UserRole;
}

CHistoryWindow::CHistoryWindow(browser::HistoryStore& store, QWidget* parent)
    : QDialog(parent),
      m_store(store),
      m_search(new QLineEdit(this)),
      m_list(new QTreeWidget(this)),
      m_delete(new QPushButton(QStringLiteral("删除(&D)"), this)),
      m_clear(new QPushButton(QStringLiteral("清除全部(&C)"), this)) {
    setWindowTitle(QStringLiteral("历史记录"));
    m_search->setPlaceholderText(QStringLiteral("搜索标题或地址"));
    m_search->setClearButtonEnabled(true);
    m_list->setHeaderLabels({QStringLiteral("标题"), QStringLiteral("地址"),
                             QStringLiteral("访问时间"), QStringLiteral("次数")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_delete);
    buttons->addWidget(m_clear);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_search);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(760, 480);

    connect(m_search, &QLineEdit::textChanged, this, &CHistoryWindow::Reload);
    connect(m_delete, &QPushButton::clicked, this, &CHistoryWindow::DeleteSelected);
    connect(m_clear, &QPushButton::clicked, this, &CHistoryWindow::ClearAll);
    // Column 1 is read whichever cell was activated, so a double click on the title still sends
    // the address.
    connect(m_list, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { emit openRequested(item->text(1)); });
    connect(&m_store, &browser::HistoryStore::changed, this, [this] {
        // A hidden window keeps its old rows; whoever shows it again calls Reload for current
        // ones.
        if (isVisible()) Reload();
    });
    Reload();
}

void CHistoryWindow::Reload() {
    m_list->clear();
    for (const browser::HistoryEntry& e : m_store.Search(m_search->text().trimmed())) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, e.title);
        item->setText(1, e.address);
        item->setText(2, e.lastVisit.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        item->setText(3, QString::number(e.visitCount));
        // The store's id travels with the row, since DeleteSelected needs it and no column shows
        // it.
        item->setData(0, kIdRole, e.id);
        item->setToolTip(0, e.title);
        item->setToolTip(1, e.address);
    }
    m_delete->setEnabled(m_list->topLevelItemCount() > 0);
    // A search without hits says nothing about the rest of the history, so typed text keeps 清除全部
    // enabled.
    m_clear->setEnabled(m_list->topLevelItemCount() > 0 || !m_search->text().isEmpty());
}

void CHistoryWindow::DeleteSelected() {
    // The ids are copied out first, because Reload deletes the items they come from.
    std::vector<qint64> ids;
    for (QTreeWidgetItem* item : m_list->selectedItems()) {
        ids.push_back(item->data(0, kIdRole).toLongLong());
    }
    if (ids.empty()) return;
    m_store.Delete(ids);
    Reload();
}

void CHistoryWindow::ClearAll() {
    m_store.ClearHistory();
    Reload();
}

}  // namespace frame
