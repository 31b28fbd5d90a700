#pragma once
// The import modes' work and summary lines, whoever holds the documents: the
// mode alone works on the files, a window on the documents it has loaded.
// Either way the same checks run and the same lines come out.

#include <optional>
#include <string>
#include <vector>

#include "exchange/ExchangeItem.h"
#include "exchange/TreeImport.h"

namespace app {

// Where imported entries go; each call saves what it changed, or undoes it
// and throws (dom::DomError, exchange::ExchangeError).
class ImportTarget {
public:
    virtual ~ImportTarget() = default;
    // The feeds into 新闻订阅; nothing when that item cannot take feeds.
    virtual std::optional<exchange::NewsImport> IntoNews(
        const std::vector<exchange::ExchangeItem>& items) = 0;
    // A new favourites document of `items`, linked as the last top-level item.
    // Throws dom::DomError when index.xml cannot be saved.
    virtual exchange::ImportedDocument IntoNewDocument(
        const std::string& title, const std::vector<exchange::ExchangeItem>& items) = 0;
};

// What a mode prints and its exit status.
struct ModeOutcome {
    int status = 0;
    std::string out;
    std::string err;
};

ModeOutcome RunImportOpml(const std::string& file, bool intoNews, ImportTarget& target);
ModeOutcome RunImportBookmarks(const std::string& file, ImportTarget& target);

}  // namespace app
