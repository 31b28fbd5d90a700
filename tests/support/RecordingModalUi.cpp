/*
 * Answers modal requests without showing anything: calls are logged or counted, and those needing
 * a reply pop the front of a queue the test filled. Open and save dialogs share fileAnswers, so
 * its entries must follow the order in which both kinds come up.
 */
#include "support/RecordingModalUi.h"

namespace testsupport {

void RecordingModalUi::Warning(QWidget*, const QString& caption, const QString& text) {
    boxes.push_back({ShownBox::Warning, caption, text});
    // Runs after the push, so the callback already finds this box recorded.
    if (whileBoxShown) whileBoxShown();
}

void RecordingModalUi::Information(QWidget*, const QString& caption, const QString& text) {
    boxes.push_back({ShownBox::Information, caption, text});
    if (whileBoxShown) whileBoxShown();
}

bool RecordingModalUi::Question(QWidget*, const QString& caption, const QString& text) {
    questions.push_back({ShownBox::Question, caption, text});
    if (whileBoxShown) whileBoxShown();
    // Checked after the callback, which can therefore still queue the answer to this very
    // question.
    if (questionAnswers.empty()) return true;
    const bool answer = questionAnswers.front();
    questionAnswers.pop_front();
    return answer;
}

int RecordingModalUi::RunDialog(QDialog& dialog) {
    ++dialogRuns;
    if (dialogAnswers.empty()) return QDialog::Rejected;
    // Taken off the queue before it runs, so a nested RunDialog inside the answer gets the next
    // entry.
    DialogAnswer answer = std::move(dialogAnswers.front());
    dialogAnswers.pop_front();
    return answer(dialog);
}

QString RecordingModalUi::GetOpenFileName(QWidget*, const QString&, const QString& filter) {
    fileDialogFilters.push_back(filter);
    if (fileAnswers.empty()) return {};
    QString answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

QString RecordingModalUi::GetSaveFileName(QWidget*, const QString&, const QString& suggestedPath) {
    ++fileDialogRuns;
    suggestedPaths.push_back(suggestedPath);
    if (fileAnswers.empty()) return {};
    QString answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

bool RecordingModalUi::GetCredentials(QWidget*, const QString&, const QString& prompt,
                                      ui::Credentials& credentials) {
    credentialPrompts.push_back(prompt);
    if (credentialAnswers.empty()) return false;
    std::optional<ui::Credentials> answer = credentialAnswers.front();
    credentialAnswers.pop_front();
    // An empty entry is used up too, and leaves the caller's credentials untouched.
    if (!answer) return false;
    credentials = *answer;
    return true;
}

}  // namespace testsupport
