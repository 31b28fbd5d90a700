#include "treeview/FirstBranchSave.h"

#include <exception>

#include "treeview/CLeftView.h"

std::string SaveFirstBranchDocument(const CLeftView& view) {
    QTreeWidgetItem* first = view.FirstRootItem();
    QTreeWidgetItem* child = first ? CLeftView::GetChildItem(first) : nullptr;
    const dom::Node node = CLeftView::ItemNode(child);
    if (!node) {
        return {};
    }
    std::string url;
    try {
        const dom::Document owner = node.OwnerDocument();
        url = owner.Url();
        if (url.empty()) {
            return {};
        }
        owner.Save(url);
    } catch (const std::exception& error) {
        return "保存文件失败: " + url + ": " + error.what();
    }
    return {};
}
