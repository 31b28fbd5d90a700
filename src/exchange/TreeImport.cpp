#include "exchange/TreeImport.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "treedoc/DomFiles.h"
#include "treedoc/ItemResolution.h"
#include "treedoc/Subscriptions.h"
#include "treedoc/TreeFormat.h"

using namespace treedoc;

namespace exchange {

namespace {

// lstat does not follow symbolic links, so a link whose target is gone still counts as a taken
// name.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Removes one slash at most: "a/b/" becomes "a/b", but "a/b//" becomes "a/b/".
std::string WithoutTrailingSlash(const std::string& url) {
    return !url.empty() && url.back() == '/' ? url.substr(0, url.size() - 1) : url;
}

// A feed of an import and where it goes: into the news item itself or into a
// folder made for it, before `before` (a folder that came after it), else last.
struct FeedPlace {
    const ExchangeItem* feed;
    dom::Node parent;
    dom::Node before;
};

// The feeds of `items` with their places. A folder of the import becomes a
// folder under `parent`, in its place among the feeds; one at the top named
// as the news item stands for it (an export of the tree writes it so) and
// adds no folder. `folders` gets the folders made, each after those inside it.
void CollectFeeds(const dom::Node& news, const dom::Node& parent,
                  const std::vector<ExchangeItem>& items, std::vector<FeedPlace>& out,
                  std::vector<dom::Node>& folders) {
    const size_t firstOfParent = out.size();
    for (const ExchangeItem& item : items) {
        if (item.folder) {
            if (parent == news && item.title == news.GetAttribute(kAttrTitle)) {
                CollectFeeds(news, parent, item.children, out, folders);
                continue;
            }
            dom::Node folder = news.OwnerDocument().CreateElement(kTreeNodeElement);
            const std::string title = XmlSafeText(item.title);
            if (!title.empty()) folder.SetAttribute(kAttrTitle, title);
            folder = dom::Node(parent).AppendChild(folder);
            for (size_t i = firstOfParent; i < out.size(); ++i) {
                if (out[i].parent == parent && !out[i].before) out[i].before = folder;
            }
            CollectFeeds(news, folder, item.children, out, folders);
            folders.push_back(folder);
        } else if (!item.feedUrl.empty()) {
            out.push_back({&item, parent, {}});
        }
    }
}

// What an import put at the end of the news item, taken out again unless
// the import kept it.
class RemovalOnFailure {
public:
    RemovalOnFailure(dom::Node news, dom::Node lastBefore)
        : m_news(std::move(news)), m_lastBefore(std::move(lastBefore)) {}
    ~RemovalOnFailure() {
        if (m_kept) return;
        try {
            for (const dom::Node& added : Added()) m_news.RemoveChild(added);
        } catch (const std::exception&) {
            // Nothing more can be taken out; the file was not written.
        }
    }
    RemovalOnFailure(const RemovalOnFailure&) = delete;
    RemovalOnFailure& operator=(const RemovalOnFailure&) = delete;

    std::vector<dom::Node> Added() const {
        std::vector<dom::Node> added;
        for (dom::Node n = m_lastBefore ? m_lastBefore.NextSibling() : m_news.FirstChild(); n;
             n = n.NextSibling()) {
            if (n.IsElement() && n.Name() == kTreeNodeElement) added.push_back(n);
        }
        return added;
    }
    void Keep() { m_kept = true; }

private:
    dom::Node m_news;
    dom::Node m_lastBefore;
    bool m_kept = false;
};

dom::Node LastItem(const dom::Node& parent) {
    dom::Node last;
    for (dom::Node n = parent.FirstChild(); n; n = n.NextSibling()) {
        if (n.IsElement() && n.Name() == kTreeNodeElement) last = n;
    }
    return last;
}

// Title, Href, NodeSrc and Rss in the order the item commands write them,
// each only when not empty.
dom::Node NewTreeNode(const dom::Document& doc, const std::string& title, const std::string& href,
                      const std::string& nodeSrc, const std::string& rss, const std::string& desc) {
    dom::Node node = doc.CreateElement(kTreeNodeElement);
    // The table points at the parameters instead of copying them, and its order is the order in
    // which the attributes are set.
    const std::pair<const char*, const std::string*> attributes[] = {
        {kAttrTitle, &title}, {kAttrHref, &href}, {kAttrNodeSrc, &nodeSrc}, {kAttrRss, &rss}};
    // What other programs wrote may hold anything; our documents must load again.
    for (const auto& [name, value] : attributes) {
        const std::string text = XmlSafeText(*value);
        // Tested after cleaning, so a value that XmlSafeText leaves empty gives no attribute at
        // all.
        if (!text.empty()) node.SetAttribute(name, text);
    }
    const std::string description = XmlSafeText(desc);
    if (!description.empty()) {
        dom::Node descElement = doc.CreateElement(kDescElement);
        descElement.SetText(description);
        node.AppendChild(descElement);
    }
    return node;
}

}  // namespace

void AppendTreeNodes(dom::Node parent, const std::vector<ExchangeItem>& items) {
    const dom::Document doc = parent.OwnerDocument();
    for (const ExchangeItem& item : items) {
        // A folder keeps its own page: an item that opens it and has children.
        dom::Node node = NewTreeNode(
            doc, item.title, item.href, std::string(), item.folder ? std::string() : item.feedUrl,
            item.folder && item.href.empty() ? std::string() : item.description);
        if (item.folder) AppendTreeNodes(node, item.children);
        parent.AppendChild(node);
    }
}

ImportedDocument WriteImportedDocument(const std::string& programDirectory,
                                       const std::string& title,
                                       const std::vector<ExchangeItem>& items) {
    const std::string folder = programDirectory + "/fav";
    if (!Exists(folder)) throw ExchangeError("收藏夹文件夹不存在：" + folder);
    // The name is also the file name: the same rule as downloaded copies.
    const std::string fileName = CopyFileNameForTitle(FileTitle(XmlSafeText(title)));
    // Relies on the file name ending in a four-character extension: 12 characters leave a base of
    // 8. The base is needed alone because a number may go between it and ".xml".
    std::string base = fileName.substr(0, fileName.size() - 4);
    if (base.empty()) base = "导入";
    ImportedDocument imported;
    // Tries "Notes", then "Notes 2", up to "Notes 999". The first free name fills `imported`; if
    // there is none, its path stays empty, which is the failure tested after the loop.
    for (int n = 1; n < 1000; ++n) {
        const std::string name = n == 1 ? base : base + " " + std::to_string(n);
        std::string path = folder;
        path += '/';
        path += name;
        path += ".xml";
        if (Exists(path)) continue;
        imported = {path, "/fav/" + name + ".xml", name};
        break;
    }
    if (imported.path.empty()) throw ExchangeError("无法为导入的文件找到空闲的文件名：" + base);

    dom::Document doc = dom::Document::Create();
    if (!doc.LoadXml(
            "<?xml version=\"1.0\" encoding=\"utf-8\" ?><?xml-stylesheet type=\"text/xsl\" "
            "href=\"fav.xsl\" ?><Tree Type=\"fav\"/>")) {
        throw ExchangeError("无法建立文档：" + doc.GetParseError().reason);
    }
    // The items are built in memory before anything is written, so an error among them leaves no
    // file behind. DomError becomes ExchangeError here, so callers have one type to handle for a
    // failed import.
    try {
        AppendTreeNodes(doc.DocumentElement(), items);
        doc.Save(imported.path);
    } catch (const dom::DomError& error) {
        throw ExchangeError("保存文件失败：" + imported.path + "：" + error.what());
    }
    return imported;
}

dom::Node LinkDocument(const dom::Document& index, const ImportedDocument& imported) {
    dom::Node root = index.DocumentElement();
    if (!root) throw dom::DomError("index.xml has no root element");
    // The link carries only Title and NodeSrc. Its items are not copied into the index, but come
    // from the document it names.
    dom::Node link = NewTreeNode(index, imported.title, {}, imported.nodeSrc, {}, {});
    return root.AppendChild(link);
}

// Comments and other nodes before the first TreeNode are skipped. An empty document, or a root
// that is not a tree, gives an empty node.
dom::Node NewsNode(const dom::Document& index) {
    const dom::Node root = index ? index.DocumentElement() : dom::Node();
    if (!root || root.Name() != kTreeElement || !root.HasChildNodes()) return {};
    for (dom::Node n = root.FirstChild(); n; n = n.NextSibling()) {
        if (n.IsElement() && n.Name() == kTreeNodeElement) return n;
    }
    return {};
}

dom::Node NewsFeedParent(const dom::Node& news, const LoadedDocumentLookup& loaded) {
    if (!news) return {};
    std::string source, localFile, feedUrl;
    const int status = ResolveItem(news, source, localFile, feedUrl);
    // No source to resolve means the items are inline, so new feeds go into the item itself.
    if (status == RESOLVE_NONE) return news;
    if (status != RESOLVE_LOCAL) return {};
    // The copy already open is preferred, because feeds added to a second copy read from disk
    // would not appear in the first. `loaded` is tested because calling an empty std::function
    // throws.
    dom::Document doc = loaded ? loaded(source) : dom::Document();
    if (!doc) {
        doc = dom::Document::Create();
        if (!doc.Load(source)) return {};
    }
    const dom::Node root = doc.DocumentElement();
    return root && root.Name() == kTreeElement ? root : dom::Node();
}

namespace {

bool IsTreeNode(const dom::Node& node) {
    return node.IsElement() && node.Name() == kTreeNodeElement;
}

// Calls `visit` for every item below `parent`, at any depth, in document
// order, until it returns false.
template <typename Visit>
bool VisitItems(const dom::Node& parent, Visit& visit) {
    if (!parent || !parent.HasChildNodes()) return true;
    for (dom::Node n = parent.FirstChild(); n; n = n.NextSibling()) {
        if (!IsTreeNode(n)) continue;
        if (!visit(n) || !VisitItems(n, visit)) return false;
    }
    return true;
}

}  // namespace

dom::Node FindNewsFeed(const dom::Node& news, const std::string& feedUrl) {
    const std::string wanted = WithoutTrailingSlash(feedUrl);
    dom::Node found;
    auto visit = [&](const dom::Node& n) {
        if (WithoutTrailingSlash(n.GetAttribute(kAttrRss)) != wanted) return true;
        found = n;
        return false;
    };
    VisitItems(news, visit);
    return found;
}

NewsBranchFeeds::NewsBranchFeeds(const dom::Node& news) {
    auto visit = [this](const dom::Node& n) {
        const std::string rss = n.GetAttribute(kAttrRss);
        if (!rss.empty()) Add(rss, n.GetAttribute(kAttrTitle));
        return true;
    };
    VisitItems(news, visit);
}

bool NewsBranchFeeds::Has(const std::string& feedUrl) const {
    return m_urls.count(WithoutTrailingSlash(feedUrl)) > 0;
}

std::string NewsBranchFeeds::FreeTitle(const std::string& title) const {
    if (m_copyNames.count(CopyFileNameForTitle(title)) == 0) return title;
    // Numbers already given for this title are not tried again, so a list
    // of many feeds of one title is numbered in one pass.
    const auto next = m_nextNumber.find(title);
    for (int number = next == m_nextNumber.end() ? 2 : next->second;; ++number) {
        std::string numbered = title + " (" + std::to_string(number) + ")";
        if (m_copyNames.count(CopyFileNameForTitle(numbered)) == 0) return numbered;
    }
}

void NewsBranchFeeds::Add(const std::string& feedUrl, const std::string& title,
                          const std::string& numberedFrom) {
    m_urls.insert(WithoutTrailingSlash(feedUrl));
    m_copyNames.insert(CopyFileNameForTitle(title));
    if (numberedFrom.empty() || numberedFrom == title) return;
    // "X (7)" taken: the next "X" starts looking at 8.
    const size_t open = title.rfind(" (");
    if (open == std::string::npos) return;
    m_nextNumber[numberedFrom] = std::atoi(title.c_str() + open + 2) + 1;
}

NewsImport AddFeedsToNews(const dom::Node& news, const std::vector<ExchangeItem>& items) {
    const dom::Node lastBefore = LastItem(news);
    // The folders go in as they are met; a failure takes out all that came in.
    RemovalOnFailure undo{news, lastBefore};
    std::vector<FeedPlace> feeds;
    std::vector<dom::Node> folders;
    // The branch as it stands before the import's own folders go in.
    NewsBranchFeeds branch(news);
    CollectFeeds(news, news, items, feeds, folders);
    NewsImport result;
    result.notFeeds = CountItems(items).links;
    const dom::Document doc = news.OwnerDocument();
    // A feed's copy is named after its title, so two feeds of one title
    // (two blogs both called "Blog") would share one copy, and the second
    // would be refused every download. A newcomer whose copy name is taken
    // anywhere in the branch gets a number after its title instead.
    for (const auto& [feed, parent, before] : feeds) {
        if (branch.Has(feed->feedUrl)) {
            ++result.alreadyThere;
            continue;
        }
        const std::string title = branch.FreeTitle(feed->title);
        branch.Add(feed->feedUrl, title, feed->title);
        dom::Node node = NewTreeNode(doc, title, feed->href, {}, feed->feedUrl, {});
        dom::Node into = parent;
        result.added.push_back(before ? into.InsertBefore(node, before) : into.AppendChild(node));
    }
    // Innermost first, so a folder that holds only emptied folders goes too.
    for (const dom::Node& folder : folders) {
        if (!HasInlineChildren(folder)) folder.ParentNode().RemoveChild(folder);
    }
    result.appended = undo.Added();
    undo.Keep();
    return result;
}

}  // namespace exchange
