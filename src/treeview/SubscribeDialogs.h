#pragma once
// The two small dialogs of 订阅: the address to subscribe to, and the choice
// among the feeds a page announces. Both run through the modal seam.

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;

class CSubscribeDialog : public QDialog {
    Q_OBJECT

public:
    explicit CSubscribeDialog(const QString& address, QWidget* parent = nullptr);
    QString Address() const;

private:
    QLineEdit* m_pAddress;
};

class CFeedChoiceDialog : public QDialog {
    Q_OBJECT

public:
    // One row per feed: its title and its address.
    CFeedChoiceDialog(const QStringList& titles, const QStringList& urls,
                      QWidget* parent = nullptr);
    int ChosenRow() const;  // -1 when none is chosen

private:
    QListWidget* m_pFeeds;
    QLabel* m_pChosenAddress;
};
