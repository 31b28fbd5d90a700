#pragma once
// Puts imported entries into our tree documents: as a new favourites
// document linked at the end of index.xml, or as feeds of the first
// top-level item of index.xml (the one whose headlines are kept up to date).

#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "exchange/ExchangeItem.h"
#include "treedoc/Dom.h"

namespace exchange {

// Appends `items` as TreeNode children of `parent`: a link as Title, Href;
// a feed as Title, Href (its site), Rss; a folder as Title with its items
// inline. A description becomes a Desc, except on folders, where a Desc in
// first place would hide the folder's items. Throws dom::DomError.
void AppendTreeNodes(dom::Node parent, const std::vector<ExchangeItem>& items);

// A new favourites document in the program directory's fav/ folder holding
// `items`, under a name made from `title` that no file has yet.
struct ImportedDocument {
    std::string path;     // absolute
    std::string nodeSrc;  // root-relative, "/fav/<name>.xml"
    std::string title;    // the name, for the item that links it
};
// Throws ExchangeError (folder missing, file not writable).
ImportedDocument WriteImportedDocument(const std::string& programDirectory,
                                       const std::string& title,
                                       const std::vector<ExchangeItem>& items);

// Appends an item linking a document at the end of `index`'s top level and
// returns it. Does not save. Throws dom::DomError.
dom::Node LinkDocument(const dom::Document& index, const ImportedDocument& imported);

// The TreeNode the tree's first top-level item stands for, or none.
dom::Node NewsNode(const dom::Document& index);

// Where new feeds of `news` go: the item itself when its items are inline,
// or the root of the local favourites document its items come from. That
// document is the one `loaded` gives for its location (the copy a window
// holds), else read from disk. None when the items come from anywhere else.
using LoadedDocumentLookup = std::function<dom::Document(const std::string& location)>;
dom::Node NewsFeedParent(const dom::Node& news, const LoadedDocumentLookup& loaded = {});

// The feed item anywhere under `news` (its folders too) whose Rss is
// `feedUrl` (a trailing "/" aside), or none.
dom::Node FindNewsFeed(const dom::Node& news, const std::string& feedUrl);

// The feeds of the whole branch of `news` (its folders at any depth), by
// what a new feed may not share with them: its address, and the name of its
// copy, which is made from its title. Look-ups are hash look-ups, so adding
// many feeds stays linear.
class NewsBranchFeeds {
public:
    explicit NewsBranchFeeds(const dom::Node& news);
    // Whether a feed of the branch has this address (a trailing "/" aside).
    bool Has(const std::string& feedUrl) const;
    // `title`, or `title` with " (2)", " (3)"… after it when a feed of the
    // branch has a copy of that name already.
    std::string FreeTitle(const std::string& title) const;
    // Records a feed added under `title`, which FreeTitle made of `numberedFrom`.
    void Add(const std::string& feedUrl, const std::string& title,
             const std::string& numberedFrom = {});

private:
    std::unordered_set<std::string> m_urls;       // without a trailing "/"
    std::unordered_set<std::string> m_copyNames;  // the file names of the copies
    std::unordered_map<std::string, int> m_nextNumber;
};

// Appends every feed of `items` to the end of `news`, in folders as the
// import has them, leaving out feeds already anywhere in its branch and folders left empty.
// A folder at the top named as `news` itself stands for it: its feeds go
// straight in (an export of the tree writes 新闻订阅 so). A feed whose title
// would name the same copy as a feed of the branch gets " (2)", " (3)"… after
// it. Does not save.
struct NewsImport {
    std::vector<dom::Node> added;     // every feed added, at any depth
    std::vector<dom::Node> appended;  // what went straight into `news`: feeds and folders
    int alreadyThere = 0;
    int notFeeds = 0;  // links among `items`, which 新闻订阅 does not take
};
NewsImport AddFeedsToNews(const dom::Node& news, const std::vector<ExchangeItem>& items);

}  // namespace exchange
