/*
 * Each call here blocks until the user has closed the box, while a nested Qt event loop goes on
 * delivering events, so other code may run before it returns. The simple boxes and file dialogs go
 * straight to Qt's static functions; the question and the sign-in dialog are built by hand to set
 * their own button texts. Nothing is kept between calls: the answer leaves by the return value or,
 * for a sign-in, through the caller's credentials.
 */
#include "ui/ModalUi.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

void QtModalUi::Warning(QWidget* owner, const QString& caption, const QString& text) {
    QMessageBox::warning(owner, caption, text, QMessageBox::Ok);
}

void QtModalUi::Information(QWidget* owner, const QString& caption, const QString& text) {
    QMessageBox::information(owner, caption, text, QMessageBox::Ok);
}

bool QtModalUi::Question(QWidget* owner, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    owner);
    // Only the text changes; the button stays QMessageBox::Yes, which the comparison with exec()
    // relies on.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    // Enter on a question that deletes must not delete.
    box.setDefaultButton(QMessageBox::No);
    // Escape or closing the box counts as No, its only button with the No role, so that gives
    // false too.
    return box.exec() == QMessageBox::Yes;
}

int QtModalUi::RunDialog(QDialog& dialog) { return dialog.exec(); }

QString QtModalUi::GetOpenFileName(QWidget* owner, const QString& caption,
                                   const QString& filter) {
    return QFileDialog::getOpenFileName(owner, caption, QString(), filter);
}

QString QtModalUi::GetSaveFileName(QWidget* owner, const QString& caption,
                                   const QString& suggestedPath) {
    return QFileDialog::getSaveFileName(owner, caption, suggestedPath);
}

bool QtModalUi::GetCredentials(QWidget* owner, const QString& caption, const QString& prompt,
                               Credentials& credentials) {
    // Lives on the stack and owns its widgets, so the fields must be read before this returns.
    QDialog dialog(owner);
    dialog.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(prompt, &dialog);
    label->setWordWrap(true);
    // The prompt names a server's realm: the server's words, never markup.
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto* form = new QFormLayout;
    auto* user = new QLineEdit(credentials.user, &dialog);
    // Starts empty even when the caller's credentials already hold a password.
    auto* password = new QLineEdit(&dialog);
    password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("用户名:"), user);
    form->addRow(QStringLiteral("密码:"), password);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // With a name offered, typing starts at the password; otherwise the name field, first in the
    // tab order, gets the focus.
    if (!user->text().isEmpty()) password->setFocus();
    // Leaves before anything is written, so a cancelled dialog keeps the caller's credentials as
    // they were.
    if (dialog.exec() != QDialog::Accepted) return false;
    credentials.user = user->text();
    credentials.password = password->text();
    return true;
}

}  // namespace ui
