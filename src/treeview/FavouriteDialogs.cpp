/*
 * Builds two small forms that share one row of buttons. Each constructor makes its line edit first
 * and hands it to OkCancel, which ties the OK button to that edit's text. The getters read the
 * widgets directly, so results must be fetched while the dialog still exists.
 */
#include "treeview/FavouriteDialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// `required` must already hold its starting text, because the first state of OK is worked out
// here.
QDialogButtonBox* OkCancel(QDialog* dialog, QLineEdit* required) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(QStringLiteral("确定"));
    ok->setObjectName(QStringLiteral("ok"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // An item without a title cannot be told from the others.
    auto follow = [ok, required] { ok->setEnabled(!required->text().trimmed().isEmpty()); };
    // With the dialog as context object, the connection ends when the dialog is destroyed.
    QObject::connect(required, &QLineEdit::textChanged, dialog, follow);
    // textChanged reports only later changes, so without this call a dialog given an empty title
    // would open with OK enabled.
    follow();
    return buttons;
}

}  // namespace

CAddFavouriteDialog::CAddFavouriteDialog(const QString& title, const QString& url,
                                         const QStringList& folders, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("添加到收藏夹"));
    auto* layout = new QVBoxLayout(this);
    // Made without a parent; addLayout below gives it to the dialog's layout.
    auto* form = new QFormLayout;
    m_pTitle = new QLineEdit(title, this);
    m_pTitle->setObjectName(QStringLiteral("title"));
    m_pTitle->setMinimumWidth(360);
    m_pTitle->selectAll();
    form->addRow(QStringLiteral("标题："), m_pTitle);
    auto* address = new QLabel(url, this);
    address->setObjectName(QStringLiteral("url"));
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(QStringLiteral("网址："), address);
    m_pFolder = new QComboBox(this);
    m_pFolder->setObjectName(QStringLiteral("folder"));
    m_pFolder->addItems(folders);
    form->addRow(QStringLiteral("放在："), m_pFolder);
    layout->addLayout(form);
    layout->addWidget(OkCancel(this, m_pTitle));
}

// Trimmed like the check on OK: "  a " gives "a", and spaces alone keep OK disabled.
QString CAddFavouriteDialog::Title() const { return m_pTitle->text().trimmed(); }

// The combo box keeps the order of `folders`, so this is an index into the caller's list.
int CAddFavouriteDialog::ChosenFolder() const { return m_pFolder->currentIndex(); }

CNewFolderDialog::CNewFolderDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("在新闻订阅中新建文件夹"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("新闻源下不能新建项目，可以在新闻订阅中新建一个文件夹。文件夹名称："),
        this));
    m_pName = new QLineEdit(QStringLiteral("新建文件夹"), this);
    m_pName->setObjectName(QStringLiteral("name"));
    // Selected so that typing replaces the suggested name.
    m_pName->selectAll();
    layout->addWidget(m_pName);
    layout->addWidget(OkCancel(this, m_pName));
}

QString CNewFolderDialog::Name() const { return m_pName->text().trimmed(); }
