#pragma once
// The one seam of the program: every modal interaction (message boxes, the
// properties dialog's run, file dialogs) goes through IModalUi, so tests can
// answer and record them while everything behind it is the real code.

#include <QString>

class QDialog;
class QWidget;

namespace ui {

// What a sign-in dialog gives back.
struct Credentials {
    QString user;
    QString password;
};

class IModalUi {
public:
    virtual ~IModalUi() = default;

    // A modal warning box with an OK button.
    virtual void Warning(QWidget* owner, const QString& caption, const QString& text) = 0;
    // A modal information box with an OK button (page properties, About texts).
    virtual void Information(QWidget* owner, const QString& caption, const QString& text) = 0;
    // A modal question with 是 and 否 (否 the default); true for 是.
    virtual bool Question(QWidget* owner, const QString& caption, const QString& text) = 0;
    // Runs a dialog modally; returns QDialog::Accepted or QDialog::Rejected.
    virtual int RunDialog(QDialog& dialog) = 0;
    // File dialogs; an empty string means the user cancelled.
    virtual QString GetOpenFileName(QWidget* owner, const QString& caption,
                                    const QString& filter) = 0;
    virtual QString GetSaveFileName(QWidget* owner, const QString& caption,
                                    const QString& suggestedPath) = 0;
    // A sign-in dialog (用户名, 密码, 确定/取消) under `prompt`, which names who
    // asks; `credentials` comes in with the user name to offer and goes out
    // with the answer. False when the user cancelled.
    virtual bool GetCredentials(QWidget* owner, const QString& caption, const QString& prompt,
                                Credentials& credentials) = 0;
};

// The real thing: QMessageBox, QDialog::exec, QFileDialog.
class QtModalUi : public IModalUi {
public:
    void Warning(QWidget* owner, const QString& caption, const QString& text) override;
    void Information(QWidget* owner, const QString& caption, const QString& text) override;
    bool Question(QWidget* owner, const QString& caption, const QString& text) override;
    int RunDialog(QDialog& dialog) override;
    QString GetOpenFileName(QWidget* owner, const QString& caption,
                            const QString& filter) override;
    QString GetSaveFileName(QWidget* owner, const QString& caption,
                            const QString& suggestedPath) override;
    bool GetCredentials(QWidget* owner, const QString& caption, const QString& prompt,
                        Credentials& credentials) override;
};

// The application name, caption of the program's own message boxes.
inline const QString kAppName = QStringLiteral("Vantiro");

}  // namespace ui
