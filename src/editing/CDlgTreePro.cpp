/*
 * Builds a dialog from a table of controls and moves texts between its public string fields and
 * the boxes. A caller sets the fields, runs DoModal, which fills the controls first, and reads the
 * fields back once it returns Accepted. Widgets are looked up by object names made from their ids,
 * so construction and later lookups depend on the same naming. Each text put into a box is
 * remembered together with how the box shows it, and an unchanged box gives back the original
 * string. The radio handlers set the save mode and enable or disable the file name box.
 */
#include "editing/CDlgTreePro.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <limits>

#include "editing/DlgTreeProTemplate.h"
#include "ui/ModalUi.h"

using namespace editing;

namespace {

const char* const kNewItemCaption = "新建一个项目";
const char* const kEmptyTitleMessage = "标题不可以为空";
const char* const kFileNamePrefix = "/fav/";
const char* const kFileNameSuffix = ".xml";
const char* const kFileNamePlaceholder = "请输入文件名";

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Controls with an id are named by kind and id, such as "edit1000", which is the form Control
// searches for. Labels and group boxes all share kNoControlId, so their position in the template
// keeps their names distinct: the third control becomes "label2".
QString ObjectNameFor(const TemplateControl& control, int index) {
    switch (control.kind) {
        case ControlKind::DefaultButton:
        case ControlKind::Button:
            return QStringLiteral("button%1").arg(control.id);
        case ControlKind::LineEdit:
        case ControlKind::MultiLineEdit:
            return QStringLiteral("edit%1").arg(control.id);
        case ControlKind::RadioButton:
            return QStringLiteral("radio%1").arg(control.id);
        case ControlKind::GroupBox:
            return QStringLiteral("group%1").arg(index);
        case ControlKind::CentredLabel:
        case ControlKind::Label:
            break;
    }
    return QStringLiteral("label%1").arg(index);
}

// Dialog units scale with the dialog's font, as the template expects.
struct DialogUnits {
    explicit DialogUnits(const QFont& font) {
        QFontMetrics metrics(font);
        const QString letters =
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        // Averages the width of the 52 letters, rounded to the nearest pixel: an advance of 364
        // gives 364 / 26 = 14, then (14 + 1) / 2 = 7. The lower bound of 1 keeps a degenerate font
        // from collapsing the layout to zero.
        baseX = std::max(1, (metrics.horizontalAdvance(letters) / 26 + 1) / 2);
        baseY = std::max(1, metrics.height());
    }
    // Multiplies before dividing, so that integer division loses less than a pixel. With baseX 7,
    // a width of 50 units becomes 350 / 4 = 87 pixels.
    int X(int units) const { return units * baseX / 4; }
    int Y(int units) const { return units * baseY / 8; }
    QRect Rect(int x, int y, int width, int height) const {
        return QRect(X(x), Y(y), X(width), Y(height));
    }
    int baseX;
    int baseY;
};

}  // namespace

CDlgTreePro::CDlgTreePro(ui::IModalUi& modalUi, QWidget* parent)
    : QDialog(parent), m_modalUi(modalUi) {
    // Only the widgets are made here. The fields are still at their defaults at this point and
    // reach the boxes later, in OnInitDialog.
    BuildControls();
}

CDlgTreePro::~CDlgTreePro() = default;

void CDlgTreePro::BuildControls() {
    setWindowTitle(QString::fromUtf8(kDlgTreeProCaption));
    setModal(true);
    const DialogUnits units(font());
    setFixedSize(units.X(kDlgTreeProWidth), units.Y(kDlgTreeProHeight));

    // Created in template order, which is also the tab order. The group boxes
    // only frame other controls, so they go to the bottom of the stacking
    // order where they cannot take the clicks meant for what they frame.
    std::vector<QWidget*> frames;
    int index = 0;
    for (const TemplateControl& control : kDlgTreeProControls) {
        const QString text = QString::fromUtf8(control.text);
        QWidget* widget = nullptr;
        switch (control.kind) {
            case ControlKind::DefaultButton:
            case ControlKind::Button: {
                auto* button = new QPushButton(text, this);
                // Makes Enter in a single-line box press this button.
                if (control.kind == ControlKind::DefaultButton) button->setDefault(true);
                widget = button;
                break;
            }
            case ControlKind::CentredLabel:
            case ControlKind::Label: {
                auto* label = new QLabel(text, this);
                label->setAlignment(control.kind == ControlKind::CentredLabel
                                        ? Qt::AlignCenter
                                        : Qt::AlignLeft | Qt::AlignVCenter);
                widget = label;
                break;
            }
            case ControlKind::LineEdit: {
                auto* line = new QLineEdit(this);
                // Qt cuts a line edit's text at 32 767 characters by default;
                // an item's address or title may be longer and must survive.
                line->setMaxLength(std::numeric_limits<int>::max());
                widget = line;
                break;
            }
            case ControlKind::MultiLineEdit: {
                auto* edit = new QPlainTextEdit(this);
                // Tab moves on to the next control instead of typing a tab character, so the
                // keyboard can leave the description.
                edit->setTabChangesFocus(true);
                edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
                edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                widget = edit;
                break;
            }
            case ControlKind::GroupBox:
                widget = new QGroupBox(text, this);
                frames.push_back(widget);
                break;
            case ControlKind::RadioButton:
                // All three share this dialog as parent, so they exclude each other.
                widget = new QRadioButton(text, this);
                break;
        }
        // The name must be set before the lookups below, since Control finds widgets by nothing
        // else.
        widget->setObjectName(ObjectNameFor(control, index));
        widget->setGeometry(units.Rect(control.x, control.y, control.width, control.height));
        ++index;
    }
    for (QWidget* frame : frames) frame->lower();

    // These casts are unchecked, so the template must keep each of these ids on a control of the
    // matching kind.
    auto* ok = static_cast<QPushButton*>(Control(IDOK_BUTTON));
    auto* cancel = static_cast<QPushButton*>(Control(IDCANCEL_BUTTON));
    connect(ok, &QPushButton::clicked, this, &CDlgTreePro::OnBnClickedOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The clicked signal comes from the user's clicks and not from setChecked, so OnInitDialog can
    // preselect a button without running a handler that changes the mode or proposes a file name.
    connect(static_cast<QRadioButton*>(Control(IDC_RADIO_AS_FILE)), &QRadioButton::clicked, this,
            &CDlgTreePro::OnBnClickedAsFile);
    connect(static_cast<QRadioButton*>(Control(IDC_RADIO_AT_POSITION)), &QRadioButton::clicked,
            this, &CDlgTreePro::OnBnClickedAtPosition);
    connect(static_cast<QRadioButton*>(Control(IDC_RADIO_AS_CHILD)), &QRadioButton::clicked, this,
            &CDlgTreePro::OnBnClickedAsChild);
}

// Tries the three name prefixes in turn: for 1005, "button1005" and "edit1005" find nothing and
// "radio1005" matches. This relies on ids being unique across the kinds. Labels and group boxes
// can't be reached this way.
QWidget* CDlgTreePro::Control(int id) const {
    for (const char* prefix : {"button", "edit", "radio"}) {
        if (auto* widget =
                findChild<QWidget*>(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(id),
                                    Qt::FindDirectChildrenOnly)) {
            return widget;
        }
    }
    return nullptr;
}

// Anything but the two text widgets gives an empty string, and so does an unknown id, because
// qobject_cast passes null through.
QString CDlgTreePro::WidgetText(int id) const {
    QWidget* widget = Control(id);
    if (auto* line = qobject_cast<QLineEdit*>(widget)) return line->text();
    if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) return text->toPlainText();
    return {};
}

std::string CDlgTreePro::ControlText(int id) const {
    const QString current = WidgetText(id);
    // A box that still shows what was put into it gives back exactly that:
    // the widgets' own text is not always the same (line ends and
    // non-breaking spaces of a description, line breaks in a title).
    const auto shown = m_shownTexts.find(id);
    // A description given as "a\r\nb" is shown as "a\nb". Left alone, it comes back with its
    // "\r\n"; once changed, the box's own text is returned. The comparison is by content, so an
    // edit that the user undoes also counts as unchanged.
    if (shown != m_shownTexts.end() && shown->second.shown == current) return shown->second.given;
    return current.toStdString();
}

void CDlgTreePro::SetControlText(int id, const std::string& text) {
    QWidget* widget = Control(id);
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        line->setText(Q(text));
        // Shows the beginning of a text too long for the box; setText leaves the cursor at the
        // end.
        line->setCursorPosition(0);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        plain->setPlainText(Q(text));
    }
    // The text is read back after it was set, because the widget may have altered it and
    // ControlText compares against the altered form.
    m_shownTexts[id] = ShownText{text, WidgetText(id)};
}

void CDlgTreePro::EnableControl(int id, bool enabled) {
    if (QWidget* widget = Control(id)) widget->setEnabled(enabled);
}

void CDlgTreePro::CheckRadioButton(int id) {
    if (auto* radio = qobject_cast<QRadioButton*>(Control(id))) radio->setChecked(true);
}

int CDlgTreePro::DoModal() {
    // Must come before the dialog runs: fields assigned after this call don't reach the boxes.
    OnInitDialog();
    return m_modalUi.RunDialog(*this);
}

// Starts from "at position" and then adjusts for the fields that are filled. Checking one radio
// button unchecks its siblings, so the later choice replaces the first.
bool CDlgTreePro::OnInitDialog() {
    m_nSaveMode = SAVE_AT_POSITION;
    CheckRadioButton(IDC_RADIO_AT_POSITION);
    SetControlText(IDC_EDIT_TITLE, m_strTitle);
    SetControlText(IDC_EDIT_HREF, m_strHref);
    if (!m_strFileName.empty()) {
        SetControlText(IDC_EDIT_FILENAME, m_strFileName);
        CheckRadioButton(IDC_RADIO_AS_FILE);
    } else {
        EnableControl(IDC_EDIT_FILENAME, false);
    }
    if (!m_strRss.empty()) {
        SetControlText(IDC_EDIT_RSS, m_strRss);
        // An item that already has a feed can't be stored as a child, so that choice is closed to
        // the user.
        EnableControl(IDC_RADIO_AS_CHILD, false);
    }
    SetControlText(IDC_EDIT_DESC, m_strDesc);
    // An empty title marks a new item and gets a fixed caption; otherwise the window is titled
    // with the document's location.
    setWindowTitle(m_strTitle.empty() ? QString::fromUtf8(kNewItemCaption) : Q(m_strDocLocation));
    // m_bCanSave starts out false, so a caller that wants the dialog to be confirmable has to set
    // it before DoModal.
    EnableControl(IDOK_BUTTON, m_bCanSave);
    // The keyboard goes to the title, selected so typing replaces it;
    // otherwise the first control, the OK button, would take it.
    if (auto* title = qobject_cast<QLineEdit*>(Control(IDC_EDIT_TITLE))) {
        title->setFocus(Qt::OtherFocusReason);
        title->selectAll();
    }
    return true;
}

void CDlgTreePro::OnBnClickedAtPosition() {
    m_nSaveMode = SAVE_AT_POSITION;
    // Disabling keeps the text in the box, and OnBnClickedOk still reads it.
    EnableControl(IDC_EDIT_FILENAME, false);
}

void CDlgTreePro::OnBnClickedAsChild() {
    m_nSaveMode = SAVE_AS_CHILD;
    EnableControl(IDC_EDIT_FILENAME, false);
}

void CDlgTreePro::OnBnClickedAsFile() {
    m_nSaveMode = SAVE_AS_FILE;
    EnableControl(IDC_EDIT_FILENAME, true);
    // The file name is proposed once; after that the box is the user's.
    if (!m_strFileName.empty()) return;
    // Takes the title as typed so far, so this field changes even if the dialog is cancelled
    // afterwards.
    m_strTitle = ControlText(IDC_EDIT_TITLE);
    const std::string stem = m_strTitle.empty() ? kFileNamePlaceholder : m_strTitle;
    // A title "News" proposes "/fav/News.xml"; without a title the placeholder text takes its
    // place. Since the field is now filled, a second click keeps the name even if the title has
    // changed meanwhile.
    m_strFileName = std::string(kFileNamePrefix) + stem + kFileNameSuffix;
    SetControlText(IDC_EDIT_FILENAME, m_strFileName);
}

// Ends the dialog only through accept, after all five fields are filled. Texts are passed on
// unchecked apart from the title, including a "*", whose meaning is up to the caller.
void CDlgTreePro::OnBnClickedOk() {
    m_strTitle = ControlText(IDC_EDIT_TITLE);
    if (m_strTitle.empty()) {
        m_modalUi.Warning(this, ui::kAppName, QString::fromUtf8(kEmptyTitleMessage));
        // The dialog stays open, and the other four fields keep the values they had.
        return;
    }
    // Disabled boxes are read too: a file name left in the disabled box is
    // still the caller's to use.
    m_strHref = ControlText(IDC_EDIT_HREF);
    m_strFileName = ControlText(IDC_EDIT_FILENAME);
    m_strRss = ControlText(IDC_EDIT_RSS);
    m_strDesc = ControlText(IDC_EDIT_DESC);
    accept();
}
