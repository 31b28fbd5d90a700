#include "treeview/CTreeItem.h"

#include "treeview/CLeftView.h"

namespace {
uint64_t NextSerial() {
    static uint64_t serial = 0;  // UI thread only
    return ++serial;
}
}  // namespace

CTreeItem::CTreeItem(CLeftView* view, dom::Node node)
    : QTreeWidgetItem(QTreeWidgetItem::UserType), m_view(view), m_node(std::move(node)),
      m_serial(NextSerial()) {
    m_view->RegisterItem(this);
}

CTreeItem::~CTreeItem() {
    // Children go first (QTreeWidgetItem deletes them after this body runs),
    // so take them now while this item still knows its view.
    qDeleteAll(takeChildren());
    m_view->OnDeleteItem(this);
}

void CTreeItem::SetImages(int image, int selectedImage) {
    m_image = image;
    m_selectedImage = selectedImage;
}
