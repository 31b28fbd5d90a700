// The properties command. (Being built.)
#include "treeview/CLeftView.h"

void CLeftView::OnItemProperties() {}
bool CLeftView::ApplyItemProperties(const dom::Node&, std::string, std::string, std::string, std::string, std::string) { return false; }
