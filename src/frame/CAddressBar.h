#pragma once
// The address bar: the label "地址:", the address box (an editable combo box
// whose drop-down list is the address history, top entry first) filling the
// bar up to the Go button, and the Go button.

#include <QToolBar>

class QAction;
class QComboBox;
class QLabel;
class QToolButton;

namespace frame {

class CAddressBar : public QToolBar {
    Q_OBJECT

public:
    // `goAction` is the frame's command 1; the bar shows it as the Go button.
    CAddressBar(QAction* goAction, QWidget* parent = nullptr);

    QComboBox* GetAddressBox() const { return m_wndAddressBox; }
    QToolButton* GoButton() const { return m_goButton; }
    QLabel* Label() const { return m_label; }
    // The red "不安全" beside the address, shown while the page is not secure.
    QLabel* InsecureMarker() const { return m_insecureMarker; }
    void SetInsecure(bool insecure);

    // The first history position after `start` whose entry equals `text`,
    // Latin letters compared without regard to case; -1 when there is none.
    int FindAddress(int start, const QString& text) const;

private:
    void CreateAddressBox();

    QLabel* m_label = nullptr;
    QLabel* m_insecureMarker = nullptr;
    QAction* m_insecureMarkerAction = nullptr;
    QComboBox* m_wndAddressBox = nullptr;
    QToolButton* m_goButton = nullptr;
};

// Equal when they differ at most in the case of the letters A to Z; other
// letters (Greek, full-width, ...) must match exactly.
bool EqualIgnoringAsciiCase(const QString& a, const QString& b);

}  // namespace frame
