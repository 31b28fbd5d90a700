#include "editing/NodeEditing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "treedoc/DomFiles.h"
#include "treedoc/ItemResolution.h"
#include "treedoc/Locations.h"
#include "treedoc/TreeFormat.h"

using namespace treedoc;

namespace editing {

namespace {

const char* const kRemoveMarker = "*";

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Renames `from` to `to` unless `to` exists; EEXIST when it does.
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: a hard link fails on an existing name too.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    if (::unlink(from.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        return error;
    }
    return 0;
}

bool CopyExists(int status) { return status == RESOLVE_FRESH || status == RESOLVE_STALE; }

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

CopyLocation LocateCopy(const dom::Node& node) {
    CopyLocation where;
    where.status = ResolveItem(node, where.source, where.localFile, where.feedUrl);
    return where;
}

CopyRename RenameCopyAfterEdit(const dom::Node& node, const CopyLocation& before,
                               std::string* reason) {
    if (!CopyExists(before.status)) return CopyRename::NotNeeded;
    const CopyLocation after = LocateCopy(node);
    // Only a rename of the item moves its copy: with another feed or source
    // the old copy is of something else.
    if (after.status == RESOLVE_NONE || after.status == RESOLVE_LOCAL ||
        after.feedUrl != before.feedUrl || after.source != before.source ||
        after.localFile == before.localFile) {
        return CopyRename::NotNeeded;
    }
    if (const int error = RenameNoReplace(before.localFile, after.localFile)) {
        if (reason) {
            *reason = error == EEXIST ? "已有同名文件 " + after.localFile : std::strerror(error);
        }
        return error == EEXIST ? CopyRename::NameTaken : CopyRename::Failed;
    }
    if (FirstChildIsNamed(node, kDescElement)) {
        dom::Node desc = node.FirstChild();
        if (desc.GetAttribute(kAttrNodeSrc) == before.localFile) {
            desc.SetAttribute(kAttrNodeSrc, after.localFile);
        }
    }
    return CopyRename::Renamed;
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
