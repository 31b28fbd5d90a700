#include "ui/ModalUi.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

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
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    // Enter on a question that deletes must not delete.
    box.setDefaultButton(QMessageBox::No);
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

}  // namespace ui
