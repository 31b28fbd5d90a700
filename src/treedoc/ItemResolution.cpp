#include "treedoc/ItemResolution.h"

#include <sys/stat.h>

#include "treedoc/DomFiles.h"
#include "treedoc/Locations.h"
#include "treedoc/ProgramDirectory.h"
#include "treedoc/Subscriptions.h"
#include "treedoc/TitleText.h"
#include "treedoc/TreeFormat.h"

namespace treedoc {

namespace {

// Positions are counted in characters, not bytes. In UTF-8 the bytes of "/",
// "\" and ":" never occur inside a multibyte character, so byte searches are
// safe and only the counting needs care.
size_t ByteIndexOfChar(const std::string& s, size_t charPos) {
    // A byte of the form 10xxxxxx continues a character, so only other bytes are counted: in "é/"
    // (C3 A9 2F) character 1 is at byte 2. A string with too few characters gives its size.
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (chars == charPos) return i;
            ++chars;
        }
    }
    return s.size();
}

// Everything before the first "/" at or after character 10: scheme and host.
std::string HostPart(const std::string& baseUrl) {
    const size_t from = ByteIndexOfChar(baseUrl, 10);
    if (from >= baseUrl.size()) return {};
    const size_t slash = baseUrl.find('/', from);
    if (slash == std::string::npos) return {};
    return baseUrl.substr(0, slash);
}

struct Source {
    std::string location;
    bool remote = false;
};

// The order of the tests matters: a leading "/" first, then an absolute NodeSrc, then one relative
// to BaseURL, and the document's directory last. An empty NodeSrc gives an empty, non-remote
// source, which is how an item with only a feed passes through.
Source ResolveSource(const std::string& nodeSrc, const std::string& baseUrl,
                     const std::string& docDir) {
    if (nodeSrc.empty()) return {};
    if (nodeSrc[0] == '/') {
        if (!baseUrl.empty() && PathOfFileUrl(baseUrl).empty()) {
            return {HostPart(baseUrl) + nodeSrc, true};
        }
        // Rooted at the data folder, not the file system: with "/data" as program directory,
        // "/fav/a.xml" becomes "/data/fav/a.xml".
        return {ProgramDirectory() + nodeSrc, false};
    }
    if (IsAbsoluteNodeSrc(nodeSrc)) {
        const size_t slash = nodeSrc.find('/');
        const bool remote = slash != std::string::npos && slash > 0 &&
                            PathOfFileUrl(nodeSrc).empty();
        return {nodeSrc, remote};
    }
    if (!baseUrl.empty()) {
        const size_t lastSlash = baseUrl.rfind('/');
        if (lastSlash != std::string::npos && lastSlash > 0) {
            return {baseUrl.substr(0, lastSlash) + "/" + nodeSrc, true};
        }
        const size_t lastBackslash = baseUrl.rfind('\\');
        const std::string dir =
            lastBackslash == std::string::npos ? std::string() : baseUrl.substr(0, lastBackslash);
        return {dir + "/" + nodeSrc, false};
    }
    return {docDir + "/" + nodeSrc, false};
}

}  // namespace

const char* ItemStatusName(int status) {
    switch (status) {
        case RESOLVE_NONE: return "RESOLVE_NONE";
        case RESOLVE_LOCAL: return "RESOLVE_LOCAL";
        case RESOLVE_FRESH: return "RESOLVE_FRESH";
        case RESOLVE_STALE: return "RESOLVE_STALE";
        case RESOLVE_MISSING: return "RESOLVE_MISSING";
        default: return "RESOLVE_UNKNOWN";
    }
}

std::string DocumentDirectory(const dom::Node& node) {
    std::string url = node.OwnerDocument().Url();
    const size_t lastSlash = url.rfind('/');
    url = lastSlash == std::string::npos ? std::string() : url.substr(0, lastSlash);
    return WithoutFileScheme(url);
}

std::string CopyFileNameForTitle(const std::string& title) {
    std::string name = title;
    for (char& c : name) {
        if (c == '/' || c == '\0') c = '_';
    }
    return CleanTitle(name) + ".xml";
}

bool IsCopyDue(const std::string& type, long long age) {
    // The whole age counts: a copy a day and an hour old is older than one
    // an hour old. Whole units, so "above 12 hours" starts at 13 h.
    if (type == kTypeRss) return age / 3600 > 12;
    if (type == kTypeHot) return age / 3600 > 3;
    if (type == kTypeUrl) return age / 86400 > 7;
    return age / 60 > 1;
}

bool HasInlineChildren(const dom::Node& node) {
    if (!node || !node.HasChildNodes()) return false;
    for (dom::Node child = node.FirstChild(); child; child = child.NextSibling()) {
        if (child.IsElement() && child.Name() == kTreeNodeElement) return true;
    }
    return false;
}

bool GetItemDocumentInfo(const dom::Node& node, std::string& type, std::string& base) {
    const dom::Document doc = node.OwnerDocument();
    const dom::Node root = doc.DocumentElement();
    type = GetNodeAttribute(root, kAttrType);
    base = GetNodeAttribute(root, kAttrBaseUrl);
    if (base.empty()) base = doc.Url();
    // The subscriptions are the reader's own, though index.xml's other items
    // are not: a feed subscribed by mistake must be able to go.
    return type == kTypeFav || type == kTypeHot || IsInSubscriptions(node);
}

int ResolveItem(const dom::Node& node, std::string& source, std::string& localFile,
                std::string& feedUrl) {
    return ResolveItemAt(node, source, localFile, feedUrl, std::time(nullptr));
}

int ResolveItemAt(const dom::Node& node, std::string& source, std::string& localFile,
                  std::string& feedUrl, std::time_t now) {
    feedUrl = GetNodeAttribute(node, kAttrRss);
    const std::string nodeSrc = GetNodeAttribute(node, kAttrNodeSrc);
    // An attribute that is present but empty counts as absent here.
    if (nodeSrc.empty() && feedUrl.empty()) return RESOLVE_NONE;

    const dom::Node root = node.OwnerDocument().DocumentElement();
    const std::string baseUrl = GetNodeAttribute(root, kAttrBaseUrl);
    std::string type = GetNodeAttribute(root, kAttrType);
    const std::string docDir = DocumentDirectory(node);
    const std::string fileName = CopyFileNameForTitle(GetNodeAttribute(node, kAttrTitle));

    const Source src = ResolveSource(nodeSrc, baseUrl, docDir);
    source = src.location;
    // The starting choice is a copy beside the document; the branches below replace it where
    // another place applies.
    localFile = docDir + "/" + fileName;

    if (!feedUrl.empty()) {
        // A feed item that also names a local source keeps its children in that very file, so no
        // separate copy path is needed.
        if (!source.empty() && !src.remote) {
            localFile = source;
        } else if (type != kTypeRss) {
            localFile = ProgramDirectory() + "/rss/" + fileName;
        }
    } else {
        if (!src.remote) return RESOLVE_LOCAL;
        if (type != kTypeUrl) localFile = ProgramDirectory() + "/url/" + fileName;
        // From here on the copy ages by the "url" rule, whatever the type of the document holding
        // the item.
        type = kTypeUrl;
    }

    // A local file may be written as a file URL (an absolute NodeSrc); the
    // file itself is what has an age.
    const std::string statPath = WithoutFileScheme(localFile);
    struct stat st {};
    if (::stat(statPath.c_str(), &st) != 0) return RESOLVE_MISSING;
    // Copies are saved without a flush to disk; one torn by a power cut is
    // not trusted, and is fetched again like a missing one.
    if (!dom::LooksLikeWholeDocument(statPath)) return RESOLVE_MISSING;
    // A modification time in the future makes the age negative, which no rule in IsCopyDue counts
    // as due, so such a copy is fresh.
    const long long age = static_cast<long long>(now) - static_cast<long long>(st.st_mtime);
    return IsCopyDue(type, age) ? RESOLVE_STALE : RESOLVE_FRESH;
}

}  // namespace treedoc
