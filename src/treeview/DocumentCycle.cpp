#include "treeview/DocumentCycle.h"

#include <filesystem>
#include <system_error>

#include "treedoc/DomFiles.h"
#include "treeview/CLeftView.h"

bool DocumentHoldsItem(const std::string& location, QTreeWidgetItem* parent) {
    if (!parent) {
        return false;
    }
    const dom::LocalPath target = dom::LocalPathFromLocation(location);
    if (!target.ok) {
        return false;
    }
    std::string lastUrl;  // siblings up a chain mostly share one document
    for (QTreeWidgetItem* item = parent; item; item = item->parent()) {
        const dom::Node node = CLeftView::ItemNode(item);
        if (!node) {
            continue;
        }
        const std::string url = node.OwnerDocument().Url();
        if (url.empty() || url == lastUrl) {
            continue;
        }
        lastUrl = url;
        const dom::LocalPath holder = dom::LocalPathFromLocation(url);
        if (!holder.ok) {
            continue;
        }
        // The same file whatever the spelling: links, "..", a relative path.
        std::error_code error;
        if (std::filesystem::equivalent(target.path, holder.path, error) && !error) {
            return true;
        }
    }
    return false;
}
