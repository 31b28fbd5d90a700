#pragma once
// Two small dialogs of the tree's keys, run through the modal seam: the
// favourites folder and title a page is added under (Ctrl+D), and the name of
// a new folder in 新闻订阅 (Ctrl+N on a feed).

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;

class CAddFavouriteDialog : public QDialog {
    Q_OBJECT

public:
    // `folders` are shown as written ("收藏夹 / 技术"); the first is chosen.
    CAddFavouriteDialog(const QString& title, const QString& url, const QStringList& folders,
                        QWidget* parent = nullptr);
    QString Title() const;
    int ChosenFolder() const;  // -1 when none

private:
    QLineEdit* m_pTitle;
    QComboBox* m_pFolder;
};

class CNewFolderDialog : public QDialog {
    Q_OBJECT

public:
    explicit CNewFolderDialog(QWidget* parent = nullptr);
    QString Name() const;

private:
    QLineEdit* m_pName;
};
