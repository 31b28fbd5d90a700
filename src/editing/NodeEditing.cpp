#include "editing/NodeEditing.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "treedoc/DomFiles.h"
#include "treedoc/Locations.h"
#include "treedoc/TreeFormat.h"

using namespace treedoc;

namespace editing {

namespace {

const char* const kRemoveMarker = "*";

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

dom::Node CreateTreeNodeElement(const dom::Document& doc, const std::string& title,
                                const std::string& href, const std::string& nodeSrc,
                                const std::string& rss, const std::string& desc) {
    dom::Node element = doc.CreateElement(kTreeNodeElement);
    const std::pair<const char*, const std::string*> attributes[] = {
        {kAttrTitle, &title}, {kAttrHref, &href}, {kAttrNodeSrc, &nodeSrc}, {kAttrRss, &rss}};
    for (const auto& [name, value] : attributes) {
        if (!value->empty()) element.SetAttribute(name, *value);
    }
    if (!desc.empty()) {
        dom::Node description = doc.CreateElement(kDescElement);
        description.SetText(desc);
        element.AppendChild(description);
    }
    return element;
}

DescriptionOutcome ApplyNodeProperties(dom::Node node, const std::string& title,
                                       const std::string& href, const std::string& nodeSrc,
                                       const std::string& rss, const std::string& desc) {
    if (!title.empty()) node.SetAttribute(kAttrTitle, title);
    const std::pair<const char*, const std::string*> attributes[] = {
        {kAttrHref, &href}, {kAttrNodeSrc, &nodeSrc}, {kAttrRss, &rss}};
    for (const auto& [name, value] : attributes) {
        if (*value == kRemoveMarker) {
            node.RemoveAttribute(name);
        } else if (!value->empty()) {
            node.SetAttribute(name, *value);
        }
    }
    if (desc.empty()) return DescriptionOutcome::Unchanged;
    if (node.HasChildNodes()) {
        // A description counts only as the first child; putting one in front
        // of the item's child items would hide them when the item is loaded.
        if (!FirstChildIsNamed(node, kDescElement)) return DescriptionOutcome::NotStored;
        node.FirstChild().SetText(desc);
        return DescriptionOutcome::Replaced;
    }
    dom::Node description = node.OwnerDocument().CreateElement(kDescElement);
    description.SetText(desc);
    node.AppendChild(description);
    return DescriptionOutcome::Created;
}

std::string PastedNodeSrc(const std::string& source, const std::string& programDirectory) {
    if (source.empty() || source[0] != '/') return source;
    // Compare whole path components: "/data/app2/x.xml" is not under "/data/app".
    const std::string dir = programDirectory == "/" ? std::string() : programDirectory;
    if (StartsWith(source, dir + "/")) return source.substr(dir.size());
    return treedoc::FileUrlOfPath(source);
}

FavouritesResult WriteFavouritesDocument(const std::string& path, std::string* reason) {
    auto fail = [reason](std::string why) {
        if (reason) *reason = std::move(why);
        return FavouritesResult::Failed;
    };
    // The same file the save would write, whether named by path or file URL.
    const dom::LocalPath local = dom::LocalPathFromLocation(path);
    if (!local.ok) return fail(local.error);
    struct stat st {};
    if (::lstat(local.path.c_str(), &st) == 0) {
        // Something is there already; a file (or a link to one) is the user's
        // document and stays untouched.
        if (::stat(local.path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            return FavouritesResult::KeptExisting;
        }
        return fail("not a regular file: " + local.path);
    }
    dom::Document doc = dom::Document::Create();
    if (!doc) return fail("cannot create a document");
    try {
        if (!doc.LoadXml(kFavouritesTemplate)) return fail(doc.GetParseError().reason);
        doc.Save(local.path);
    } catch (const dom::DomError& error) {
        return fail(error.what());
    }
    return FavouritesResult::Created;
}

std::string DisplayPath(const std::string& url) {
    return treedoc::WithoutFileScheme(url);
}

}  // namespace editing
