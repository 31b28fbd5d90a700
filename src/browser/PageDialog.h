#pragma once
// The box a page's alert, confirm or prompt shows: Chinese buttons, titled
// after the site that asks, so a page cannot pass its text off as the
// program's own.

#include <QDialog>
#include <QUrl>

class QLabel;
class QLineEdit;

namespace browser {

class PageDialog : public QDialog {
    Q_OBJECT

public:
    enum class Kind { Alert, Confirm, Prompt };

    PageDialog(Kind kind, const QUrl& origin, const QString& message, const QString& defaultValue,
               QWidget* parent);

    // "来自 example.com 的消息", or "来自网页的消息" when the page has no host.
    static QString TitleFor(const QUrl& origin);

    Kind DialogKind() const { return m_kind; }
    QLabel* Message() const { return m_message; }
    // The prompt's field; null for alert and confirm.
    QLineEdit* Field() const { return m_field; }

private:
    Kind m_kind;
    QLabel* m_message;
    QLineEdit* m_field = nullptr;
};

}  // namespace browser
