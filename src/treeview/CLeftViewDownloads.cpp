// The download queue and applying finished downloads. (Being built.)
#include "treeview/CLeftView.h"

int CLeftView::QueueDownload(QTreeWidgetItem*, std::string, std::string, std::string, int) { return 1; }
int CLeftView::StartDownloadNow(QTreeWidgetItem*, std::string, std::string, std::string, int) { return 1; }
int CLeftView::StartDownload(feeds::DownloadTask*) { return 0; }
void CLeftView::OnDownloadDone(feeds::DownloadTask*) {}
int CLeftView::ReadFirstEntry(const std::string&, std::string&, std::string&, std::string&, std::string&) { return 0; }
int CLeftView::ApplyHeadline(const dom::Node&, const std::string&, const std::string&, const std::string&, const std::string&, const std::string&) { return 1; }
