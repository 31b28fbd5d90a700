#pragma once
// 网站权限: the answers the permission bar was told to remember, one row per
// site and kind, each revocable (the site is asked again next time).

#include <QDialog>

class QPushButton;
class QTreeWidget;

namespace browser {

class SitePermissions;

class CSitePermissionsDialog : public QDialog {
    Q_OBJECT

public:
    CSitePermissionsDialog(SitePermissions& permissions, QWidget* parent = nullptr);

    QTreeWidget* List() const { return m_list; }
    QPushButton* RevokeButton() const { return m_revoke; }

private:
    void Fill();
    void RevokeSelected();

    SitePermissions& m_permissions;
    QTreeWidget* m_list;
    QPushButton* m_revoke;
};

}  // namespace browser
