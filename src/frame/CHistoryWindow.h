#pragma once
// 历史记录: the visited pages, newest first, with a search box; 删除 forgets
// the selected rows, 清除全部 all of them; a double click opens the page.

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace browser {
class HistoryStore;
}

namespace frame {

class CHistoryWindow : public QDialog {
    Q_OBJECT

public:
    CHistoryWindow(browser::HistoryStore& store, QWidget* parent);

    QLineEdit* SearchBox() const { return m_search; }
    QTreeWidget* List() const { return m_list; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* ClearButton() const { return m_clear; }

    // Shows the rows for the search box's text again.
    void Reload();
    void DeleteSelected();
    void ClearAll();

signals:
    void openRequested(const QString& address);

private:
    browser::HistoryStore& m_store;
    QLineEdit* m_search;
    QTreeWidget* m_list;
    QPushButton* m_delete;
    QPushButton* m_clear;
};

}  // namespace frame
