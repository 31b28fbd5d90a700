/*
 * Builds the label, the optional input line and the buttons once, in the constructor, according to
 * the kind of dialog. The buttons end the dialog through QDialog's accept and reject, and a
 * prompt's text stays in the field for the caller to read.
 */
#include "browser/PageDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace browser {

PageDialog::PageDialog(Kind kind, const QUrl& origin, const QString& message,
                       const QString& defaultValue, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_message(new QLabel(message, this)) {
    setWindowTitle(TitleFor(origin));
    // The page's text is shown as text, never as markup of ours.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    // Alert and confirm skip this, so m_field stays null for them.
    if (kind == Kind::Prompt) {
        m_field = new QLineEdit(defaultValue, this);
        layout->addWidget(m_field);
    }
    auto* buttons =
        new QDialogButtonBox(kind == Kind::Alert ? QDialogButtonBox::Ok
                                                 : QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                             this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    // An alert is built with Ok alone, so button() returns null for Cancel there.
    if (QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel)) {
        cancel->setText(QStringLiteral("取消"));
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString PageDialog::TitleFor(const QUrl& origin) {
    const QString host = origin.host();
    if (host.isEmpty()) return QStringLiteral("来自网页的消息");
    return QStringLiteral("来自 %1 的消息").arg(host);
}

}  // namespace browser
