#pragma once
// Walks index.xml and every local tree document reachable from it, without a
// window and without the network, and reports how each item resolves. For
// users who edit their tree documents by hand, and for scripts.

#include <ostream>
#include <string>
#include <vector>

namespace treedoc {

struct CheckedItem {
    int status;
    std::string path;  // Titles from the top of the tree, joined by " / "
    std::string source;
    std::string localFile;
    std::string feedUrl;
};

struct FailedDocument {
    std::string location;
    std::string error;  // the formatted parse error
};

struct CheckReport {
    std::vector<CheckedItem> items;
    std::vector<FailedDocument> failures;
};

// Follows RESOLVE_LOCAL items into their documents and existing downloaded
// copies into theirs; each document is read once, so loops end.
CheckReport CheckTree(const std::string& indexLocation);

// One tab-separated line per item, then one per failed document.
void PrintCheckReport(const CheckReport& report, std::ostream& out);

}  // namespace treedoc
