#pragma once
// The find box of the browser pane: a small modeless window that searches
// the shown page's text, forwards or backwards, with or without case.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWebEnginePage;

namespace browser {

class CFindDialog : public QDialog {
    Q_OBJECT

public:
    explicit CFindDialog(QWebEnginePage* page, QWidget* parent = nullptr);

    QLineEdit* TextBox() const { return m_text; }
    QPushButton* FindNextButton() const { return m_findNext; }
    QCheckBox* MatchCaseBox() const { return m_matchCase; }
    QRadioButton* UpButton() const { return m_up; }
    // "" before the first search, else what the last search found.
    QString ResultText() const;
    int LastMatchCount() const { return m_lastMatches; }

    void FindNext();

signals:
    void searchFinished(int matches);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QWebEnginePage* m_page;
    QLineEdit* m_text;
    QCheckBox* m_matchCase;
    QRadioButton* m_up;
    QRadioButton* m_down;
    QPushButton* m_findNext;
    QLabel* m_result;
    int m_lastMatches = -1;
    QString m_lastText;
    bool m_lastCaseSensitive = false;
};

}  // namespace browser
