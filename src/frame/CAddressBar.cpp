/*
 * Builds the address bar and searches the address history held in its drop-down list. The
 * constructor lays out the label, the hidden insecure marker, the address box and the Go button in
 * that order, and ties Enter in the box to the same action as the button. FindAddress steps
 * through the entries with EqualIgnoringAsciiCase.
 */
#include "frame/CAddressBar.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <limits>

#include "frame/CommandTable.h"
#include "frame/ToolbarImages.h"

namespace frame {

namespace {

// Adds 32 to A to Z only, so 'A' (65) becomes 'a' (97); locale and Unicode case rules play no
// part.
QChar AsciiLower(QChar c) {
    return (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + ('a' - 'A')) : c;
}

}  // namespace

bool EqualIgnoringAsciiCase(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

CAddressBar::CAddressBar(QAction* goAction, QWidget* parent) : QToolBar(parent) {
    setObjectName(QStringLiteral("addressBar"));
    setWindowTitle(QString::fromUtf8(kAddressLabel));
    setIconSize(QSize(kToolbarImageSize, kToolbarImageSize));
    setFloatable(false);
    setContextMenuPolicy(Qt::PreventContextMenu);

    m_label = new QLabel(QString::fromUtf8(kAddressLabel), this);
    m_label->setContentsMargins(4, 0, 4, 0);
    addWidget(m_label);
    m_insecureMarker = new QLabel(QStringLiteral("不安全"), this);
    m_insecureMarker->setObjectName(QStringLiteral("insecureMarker"));
    m_insecureMarker->setStyleSheet(QStringLiteral("color:#c00000;font-weight:bold;padding:0 4px"));
    m_insecureMarker->setToolTip(QStringLiteral("此网站的安全证书有问题，连接不安全"));
    // A toolbar shows and hides an added widget through its action, so SetInsecure works on this
    // action and not on the label.
    m_insecureMarkerAction = addWidget(m_insecureMarker);
    m_insecureMarkerAction->setVisible(false);
    CreateAddressBox();
    if (m_wndAddressBox) addWidget(m_wndAddressBox);

    goAction->setIcon(GoIcon());
    goAction->setToolTip(QString::fromUtf8(kGoTooltip));
    addAction(goAction);
    // The toolbar makes the button when the action is added, so it can be looked up only now.
    m_goButton = qobject_cast<QToolButton*>(widgetForAction(goAction));

    if (m_wndAddressBox) {
        // Enter in the edit field is the Go command; picking an entry from
        // the list only puts it into the edit field.
        connect(m_wndAddressBox->lineEdit(), &QLineEdit::returnPressed, goAction,
                &QAction::trigger);
    }
}

void CAddressBar::CreateAddressBox() {
    m_wndAddressBox = new QComboBox(this);
    m_wndAddressBox->setObjectName(QStringLiteral("addressBox"));
    // Has to come before the lineEdit() calls: a combo box has no line edit until it is editable.
    m_wndAddressBox->setEditable(true);
    // The history grows only through Go, never by the combo box itself.
    m_wndAddressBox->setInsertPolicy(QComboBox::NoInsert);
    m_wndAddressBox->setDuplicatesEnabled(true);
    m_wndAddressBox->setMaxVisibleItems(20);
    m_wndAddressBox->setMinimumContentsLength(20);
    m_wndAddressBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_wndAddressBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // No length limit on the edit field.
    m_wndAddressBox->lineEdit()->setMaxLength(std::numeric_limits<int>::max());
    // The address box has no completer: the history is the drop-down list.
    m_wndAddressBox->setCompleter(nullptr);
}

void CAddressBar::SetInsecure(bool insecure) { m_insecureMarkerAction->setVisible(insecure); }

int CAddressBar::FindAddress(int start, const QString& text) const {
    if (!m_wndAddressBox) return -1;
    const int count = m_wndAddressBox->count();
    // Passing the last hit as `start` finds the next one. With equal entries at 2 and 5, a start
    // of -1 gives 2, 2 gives 5, and 5 gives -1.
    for (int i = start + 1; i < count; ++i) {
        if (i < 0) continue;
        if (EqualIgnoringAsciiCase(m_wndAddressBox->itemText(i), text)) return i;
    }
    return -1;
}

}  // namespace frame
