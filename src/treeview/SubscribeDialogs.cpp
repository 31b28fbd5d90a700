/*
 * Builds the two dialogs in code, with a shared row of buttons that ends either one as accepted or
 * rejected. The caller runs a dialog, looks at its result and then reads the address or the chosen
 * row from the widgets, which live as long as the dialog does. In the feed choice, a change of the
 * current row also updates the full address below the list.
 */
#include "treeview/SubscribeDialogs.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "treeview/CTreeItem.h"

namespace {

QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    // The object names let code find the widgets without relying on the Chinese captions.
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

}  // namespace

CSubscribeDialog::CSubscribeDialog(const QString& address, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("订阅"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("新闻源或网页的地址:"), this));
    m_pAddress = new QLineEdit(address, this);
    m_pAddress->setObjectName(QStringLiteral("address"));
    m_pAddress->setMinimumWidth(420);
    // The proposal is selected, so typing another address replaces it.
    m_pAddress->selectAll();
    layout->addWidget(m_pAddress);
    layout->addWidget(OkCancel(this));
}

// Blanks around a pasted address are dropped. OK does not check the text, so the result may be
// empty.
QString CSubscribeDialog::Address() const { return m_pAddress->text().trimmed(); }

CFeedChoiceDialog::CFeedChoiceDialog(const QStringList& titles, const QStringList& urls,
                                     QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("选择新闻源"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("该网页提供了以下新闻源，请选择一个订阅:"), this));
    m_pFeeds = new QListWidget(this);
    m_pFeeds->setObjectName(QStringLiteral("feeds"));
    // Rows follow urls, so row i is urls[i]. A title that is missing or empty is replaced by the
    // address.
    for (qsizetype i = 0; i < urls.size(); ++i) {
        // The titles are what the page announced.
        const QString title = i < titles.size() && !titles[i].isEmpty()
                                  ? CaptionText(titles[i].toStdString())
                                  : urls[i];
        auto* row = new QListWidgetItem(title + QStringLiteral("\n") + urls[i], m_pFeeds);
        row->setToolTip(urls[i]);
    }
    // Long addresses show whole: wrapped, never cut short.
    m_pFeeds->setWordWrap(true);
    m_pFeeds->setTextElideMode(Qt::ElideNone);
    int widest = 0;
    for (const QString& url : urls) widest = std::max(widest, fontMetrics().horizontalAdvance(url));
    // 40 pixels go on top of the widest address, up to 720: 300 gives 340, while 900 gives 720 and
    // wraps.
    m_pFeeds->setMinimumWidth(std::min(widest + 40, 720));
    layout->addWidget(m_pFeeds);
    // The chosen feed's address, whole and selectable, whatever the list shows.
    m_pChosenAddress = new QLabel(this);
    m_pChosenAddress->setObjectName(QStringLiteral("chosenAddress"));
    m_pChosenAddress->setWordWrap(true);
    m_pChosenAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_pChosenAddress);
    // urls is captured by value, since the constructor's argument may be gone when a row is picked
    // later.
    connect(m_pFeeds, &QListWidget::currentRowChanged, this, [this, urls](int row) {
        m_pChosenAddress->setText(
            row >= 0 && row < urls.size() ? QStringLiteral("地址：") + urls[row] : QString());
    });
    // Comes after the connect, so that choosing the first row also fills the address label. With
    // no feeds the row stays -1 and the label empty.
    m_pFeeds->setCurrentRow(0);
    layout->addWidget(OkCancel(this));
    connect(m_pFeeds, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

// Still gives a row after Cancel, so the dialog's result must be checked first.
int CFeedChoiceDialog::ChosenRow() const { return m_pFeeds->currentRow(); }
