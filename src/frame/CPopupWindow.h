#pragma once
// A window a page opened for itself (window.open with a size, "在新窗口中打开
// 链接"): the page and a read-only line with its address, so the reader
// always sees where a sign-in or payment page really is. The page keeps its
// opener; closing the window asks the page first.

#include <QWidget>

class QLineEdit;

namespace browser {
class CQuorinView;
}

namespace frame {

class CPopupWindow : public QWidget {
    Q_OBJECT

public:
    // Takes `view` into the window; the window deletes itself when closed.
    CPopupWindow(browser::CQuorinView* view, QWidget* parent);
    ~CPopupWindow() override;

    browser::CQuorinView* View() const { return m_view; }
    QLineEdit* AddressLine() const { return m_address; }
    // Closes without asking the page (its answer is already in).
    void CloseWithoutAsking();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowAddress();

    browser::CQuorinView* m_view;
    QLineEdit* m_address;
    bool m_closeAgreed = false;
};

}  // namespace frame
