// Start-up, closing, expanding and clicking items. (Being built.)
#include "treeview/CLeftView.h"

void CLeftView::OnInitialUpdate() { LoadTreeDocument("index.xml", nullptr); }
void CLeftView::DestroyWindow() {}
bool CLeftView::OnItemExpanding(QTreeWidgetItem*) { return false; }
void CLeftView::OnItemClick(const QPoint&) {}
void CLeftView::ExpandItem(QTreeWidgetItem* item) { if (item) item->setExpanded(true); }
