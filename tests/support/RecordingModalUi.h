#pragma once
// The test side of the modal seam: records every box shown and answers
// dialogs and file dialogs with what the test queued.

#include <QDialog>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "ui/ModalUi.h"

namespace testsupport {

struct ShownBox {
    enum Kind { Warning, Information, Question } kind;
    QString caption;
    QString text;
};

class RecordingModalUi : public ui::IModalUi {
public:
    // Each dialog run takes the next answer: it may fill or click the dialog,
    // and returns QDialog::Accepted or Rejected. With none queued the dialog
    // is rejected.
    using DialogAnswer = std::function<int(QDialog&)>;

    void Warning(QWidget* owner, const QString& caption, const QString& text) override;
    void Information(QWidget* owner, const QString& caption, const QString& text) override;
    // Records the question in `questions` and takes the next of
    // `questionAnswers`; with none queued the answer is 是, as a user who
    // means what they asked for gives it.
    bool Question(QWidget* owner, const QString& caption, const QString& text) override;
    int RunDialog(QDialog& dialog) override;
    QString GetOpenFileName(QWidget* owner, const QString& caption,
                            const QString& filter) override;
    QString GetSaveFileName(QWidget* owner, const QString& caption,
                            const QString& suggestedPath) override;
    bool GetCredentials(QWidget* owner, const QString& caption, const QString& prompt,
                        ui::Credentials& credentials) override;

    std::vector<ShownBox> boxes;
    std::vector<ShownBox> questions;
    std::deque<bool> questionAnswers;
    std::deque<DialogAnswer> dialogAnswers;
    std::deque<QString> fileAnswers;
    std::vector<QString> fileDialogFilters;
    // What each save dialog proposed.
    std::vector<QString> suggestedPaths;
    int dialogRuns = 0;
    // Save-file dialogs asked.
    int fileDialogRuns = 0;
    // Each sign-in dialog takes the next answer; none (or an empty optional)
    // is the user cancelling. Every prompt shown is recorded.
    std::deque<std::optional<ui::Credentials>> credentialAnswers;
    std::vector<QString> credentialPrompts;
    // Called while a box is "shown", as a real modal box's nested event loop
    // would let other events run (for re-entrancy tests).
    std::function<void()> whileBoxShown;
};

}  // namespace testsupport
