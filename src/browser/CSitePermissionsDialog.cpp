/*
 * Shows the remembered site permissions as a table and lets the user withdraw a selected one. The
 * constructor builds and connects the widgets, then Fill copies the store into rows that carry
 * their origin and feature key as hidden data. RevokeSelected reads that data back, has the store
 * forget the pair and runs Fill again, so the table is rebuilt from the store, not edited in
 * place.
 */
#include "browser/CSitePermissionsDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "browser/SitePermissions.h"

namespace browser {

namespace {

constexpr int kOriginRole = Qt::UserRole;
constexpr int kFeatureRole = Qt::UserRole + 1;

}  // namespace

CSitePermissionsDialog::CSitePermissionsDialog(SitePermissions& permissions, QWidget* parent)
    : QDialog(parent), m_permissions(permissions) {
    setWindowTitle(QStringLiteral("网站权限"));
    resize(520, 320);
    auto* layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("permissionList"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels(
        {QStringLiteral("网站"), QStringLiteral("权限"), QStringLiteral("设置")});
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(this);
    m_revoke = buttons->addButton(QStringLiteral("撤销(&R)"), QDialogButtonBox::ActionRole);
    QPushButton* close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    connect(m_revoke, &QPushButton::clicked, this, &CSitePermissionsDialog::RevokeSelected);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            [this] { m_revoke->setEnabled(!m_list->selectedItems().isEmpty()); });
    layout->addWidget(buttons);
    Fill();
}

void CSitePermissionsDialog::Fill() {
    m_list->clear();
    for (const RememberedPermission& p : m_permissions.All()) {
        auto* item = new QTreeWidgetItem(
            m_list, {p.origin.toString(), FeatureText(p.feature),
                     p.allowed ? QStringLiteral("允许") : QStringLiteral("拒绝")});
        // The cell texts are for display; revoking needs the URL and key themselves, so both are
        // kept on column 0 under their own roles.
        item->setData(0, kOriginRole, p.origin);
        item->setData(0, kFeatureRole, FeatureKey(p.feature));
    }
    // Clearing the tree drops the selection without a selection signal, so the button is disabled
    // by hand.
    m_revoke->setEnabled(false);
}

void CSitePermissionsDialog::RevokeSelected() {
    for (QTreeWidgetItem* item : m_list->selectedItems()) {
        const std::optional<SiteFeature> feature =
            FeatureFromKey(item->data(0, kFeatureRole).toString());
        if (feature) m_permissions.Forget(item->data(0, kOriginRole).toUrl(), *feature);
    }
    // Fill deletes the items, so it has to wait until the loop is done with them.
    Fill();
}

}  // namespace browser
