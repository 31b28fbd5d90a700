/*
 * A find box that stays open beside the page and passes each search to the web engine, whose
 * answer arrives later through a callback. It remembers the last text and case option to tell a
 * repeated search from a new one. Hiding the box forgets the text and clears the highlight, so the
 * next search starts afresh.
 */
#include "browser/CFindDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>

namespace browser {

CFindDialog::CFindDialog(QWebEnginePage* page, QWidget* parent)
    : QDialog(parent), m_page(page) {
    setWindowTitle(QStringLiteral("查找"));
    // Not modal, so the page can be scrolled and used while the box is open.
    setModal(false);

    m_text = new QLineEdit(this);
    m_matchCase = new QCheckBox(QStringLiteral("区分大小写(&C)"), this);
    m_up = new QRadioButton(QStringLiteral("向上(&U)"), this);
    m_down = new QRadioButton(QStringLiteral("向下(&D)"), this);
    m_down->setChecked(true);
    m_findNext = new QPushButton(QStringLiteral("查找下一个(&F)"), this);
    m_findNext->setDefault(true);
    // Matches the empty text field; the textChanged connection below enables the button once there
    // is something to find.
    m_findNext->setEnabled(false);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    m_result = new QLabel(this);

    auto* label = new QLabel(QStringLiteral("查找内容(&N):"), this);
    // The buddy lets the label's Alt+N shortcut move the focus to the text field.
    label->setBuddy(m_text);
    auto* direction = new QGroupBox(QStringLiteral("方向"), this);
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(m_up);
    directionLayout->addWidget(m_down);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_text, 0, 1, 1, 2);
    grid->addWidget(m_findNext, 0, 3);
    grid->addWidget(m_matchCase, 1, 0, 1, 2);
    grid->addWidget(direction, 1, 2);
    grid->addWidget(cancel, 1, 3);
    grid->addWidget(m_result, 2, 0, 1, 4);

    connect(m_text, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_findNext->setEnabled(!t.isEmpty()); });
    connect(m_findNext, &QPushButton::clicked, this, &CFindDialog::FindNext);
    // Cancel only hides the box: the object and its field contents remain for the next time, and
    // hideEvent does the tidying up.
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
}

QString CFindDialog::ResultText() const { return m_result->text(); }

void CFindDialog::FindNext() {
    const QString text = m_text->text();
    // The button is disabled for empty text, but FindNext can also be called directly. An empty
    // search would mean "clear the highlight" to the engine, and the page may be absent.
    if (text.isEmpty() || !m_page) return;
    QWebEnginePage::FindFlags flags;
    if (m_matchCase->isChecked()) flags |= QWebEnginePage::FindCaseSensitively;
    if (m_up->isChecked()) flags |= QWebEnginePage::FindBackward;
    // The engine takes the same text again as "find next" and keeps the
    // options of the first search; a new text or a new case option starts
    // afresh.
    const bool caseChanged = m_lastCaseSensitive != m_matchCase->isChecked();
    // Searching for nothing ends the engine's current search. Finding "cat" twice steps to the
    // next match; ticking the case box in between resets first, since the old options would
    // otherwise stay in force. A change of direction needs no reset: it goes along in the flags of
    // each call.
    if (text != m_lastText || caseChanged) m_page->findText(QString());
    m_lastText = text;
    m_lastCaseSensitive = m_matchCase->isChecked();
    // The result comes back asynchronously and the dialog may be deleted by then. The guard turns
    // null in that case, and the callback leaves before it touches a member.
    m_page->findText(text, flags, [this, guard = QPointer<CFindDialog>(this)](
                                      const QWebEngineFindTextResult& result) {
        if (!guard) return;
        m_lastMatches = result.numberOfMatches();
        if (m_lastMatches == 0) {
            m_result->setText(QStringLiteral("找不到“%1”").arg(m_text->text()));
        } else {
            // The second of five matches shows as 2 and 5 here: the engine's active match counts
            // from 1.
            m_result->setText(QStringLiteral("第 %1 个，共 %2 个")
                                  .arg(result.activeMatch())
                                  .arg(m_lastMatches));
        }
        // Emitted for a search without matches too, with 0, so a listener hears of each answer
        // that reaches a living dialog.
        emit searchFinished(m_lastMatches);
    });
}

// Runs however the box disappears, by Cancel, Escape or the title bar, so the cleanup sits here
// and not in the button's handler.
void CFindDialog::hideEvent(QHideEvent* event) {
    // Closing the box takes the highlight off the page.
    if (m_page) m_page->findText(QString());
    // FindNext never searches for empty text, so with this cleared the next search always counts
    // as new, even for the same word.
    m_lastText.clear();
    QDialog::hideEvent(event);
}

}  // namespace browser
