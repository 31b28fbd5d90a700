#include "ui/ModalUi.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace ui {

void QtModalUi::Warning(QWidget* owner, const QString& caption, const QString& text) {
    QMessageBox::warning(owner, caption, text, QMessageBox::Ok);
}

void QtModalUi::Information(QWidget* owner, const QString& caption, const QString& text) {
    QMessageBox::information(owner, caption, text, QMessageBox::Ok);
}

bool QtModalUi::Question(QWidget* owner, const QString& caption, const QString& text) {
    return QMessageBox::question(owner, caption, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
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

}  // namespace ui
