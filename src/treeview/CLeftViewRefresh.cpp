// The refresh timer and the refresh command. (Being built.)
#include "treeview/CLeftView.h"

void CLeftView::OnTimer(int) {}
void CLeftView::RefreshFeeds() {}
void CLeftView::OnRefresh() {}
