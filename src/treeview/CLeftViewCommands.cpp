// The context menu and the item commands. (Being built.)
#include "treeview/CLeftView.h"

void CLeftView::OnItemRightClick(const QPoint&) {}
void CLeftView::OnNewItem() {}
void CLeftView::OnCopyItem() {}
void CLeftView::OnPasteItem() {}
void CLeftView::OnRemoveItem() {}
dom::Node CLeftView::AddTreeNode(const dom::Node&, std::string, std::string, std::string, std::string, std::string, bool) { return {}; }
bool CLeftView::CreateFavouritesDocument(std::string) { return false; }
void CLeftView::SaveOwningDocument(const dom::Node&) {}
