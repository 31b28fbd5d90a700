/*
 * Moves a TreeNode and saves the documents it touches. Within one document the node itself is
 * relocated; between documents a copy is inserted and saved first, and only then is the original
 * removed and its document saved. The old parent and next sibling are noted before anything
 * changes, since undoing a failed save depends on them. A failed first save is undone and thrown,
 * while a failed second one is reported in the outcome.
 */
#include "exchange/TreeNodeMove.h"

#include "treedoc/ItemResolution.h"
#include "treedoc/Locations.h"
#include "treedoc/TreeFormat.h"

using namespace treedoc;

namespace exchange {

namespace {

bool IsElementNamed(const dom::Node& node, const char* name) {
    return node && node.IsElement() && node.Name() == name;
}

// Passes over text and comments, and gives an empty node when no element follows.
dom::Node NextElement(const dom::Node& node) {
    for (dom::Node n = node.NextSibling(); n; n = n.NextSibling()) {
        if (n.IsElement()) return n;
    }
    return {};
}

// The NodeSrc the copy keeps: a relative one becomes what it resolves to,
// root-relative when that is inside the program directory.
std::string PortableNodeSrc(const dom::Node& source, const std::string& programDirectory) {
    const std::string nodeSrc = source.GetAttribute(kAttrNodeSrc);
    // These forms mean the same from every folder, so they are copied unchanged.
    if (nodeSrc.empty() || nodeSrc[0] == '/' || IsAbsoluteNodeSrc(nodeSrc)) return nodeSrc;
    std::string location, localFile, feedUrl;
    ResolveItem(source, location, localFile, feedUrl);
    if (location.empty() || location[0] != '/') return location;  // a web location
    // For "/" the prefix must be empty, or the comparison below would look for "//".
    const std::string dir = programDirectory == "/" ? std::string() : programDirectory;
    // The slash is part of the comparison, so with "/opt/app" the path "/opt/app/fav/a.xml"
    // becomes "/fav/a.xml", while "/opt/apple/a.xml" is not taken as inside.
    if (location.compare(0, dir.size() + 1, dir + "/") == 0) return location.substr(dir.size());
    // Outside the program directory a bare path would be read as root-relative, so it is written
    // as a file URL.
    return FileUrlOfPath(location);
}

void Save(const dom::Document& doc) {
    const std::string url = doc.Url();
    // A document without a location has nowhere to go, so it is skipped and the move treats that
    // as a successful save.
    if (!url.empty()) doc.Save(url);
}

// Inserting a node that is still in a tree takes it out of there first, so this also undoes a move
// within one document. When `next` is empty or no longer under `parent`, the node goes to the end.
void PutBack(const dom::Node& node, dom::Node parent, const dom::Node& next) {
    if (next && next.ParentNode() == parent) {
        parent.InsertBefore(node, next);
    } else {
        parent.AppendChild(node);
    }
}

}  // namespace

dom::Node CopyTreeNode(const dom::Node& source, const dom::Document& doc,
                       const std::string& programDirectory) {
    dom::Node copy = doc.CreateElement(kTreeNodeElement);
    for (const std::string& name : source.AttributeNames()) {
        // NodeSrc is resolved from the source, which must still be in its own document for a
        // relative path to have the right base.
        copy.SetAttribute(name, name == kAttrNodeSrc ? PortableNodeSrc(source, programDirectory)
                                                     : source.GetAttribute(name));
    }
    if (!source.HasChildNodes()) return copy;
    for (dom::Node child = source.FirstChild(); child; child = child.NextSibling()) {
        // A Desc counts only as the very first child; one found later is not copied.
        if (IsElementNamed(child, kDescElement) && child == source.FirstChild()) {
            dom::Node desc = doc.CreateElement(kDescElement);
            for (const std::string& name : child.AttributeNames()) {
                desc.SetAttribute(name, child.GetAttribute(name));
            }
            desc.SetText(child.Text());
            copy.AppendChild(desc);
        } else if (IsElementNamed(child, kTreeNodeElement)) {
            copy.AppendChild(CopyTreeNode(child, doc, programDirectory));
        }
    }
    return copy;
}

MoveOutcome MoveTreeNode(const dom::Node& node, const MovePlace& place,
                         const std::string& programDirectory) {
    dom::Node oldParent = node.ParentNode();
    if (!oldParent || !place.parent) throw MoveError("项目没有可以移动的位置");
    // Must be read before the move, which changes the node's siblings.
    const dom::Node oldNext = NextElement(node);
    const dom::Document source = node.OwnerDocument();
    const dom::Document target = place.parent.OwnerDocument();
    dom::Node parent = place.parent;
    MoveOutcome outcome;

    if (source == target) {
        outcome.moved =
            place.before ? parent.InsertBefore(node, place.before) : parent.AppendChild(node);
        try {
            Save(target);
        } catch (const dom::DomError& error) {
            PutBack(node, oldParent, oldNext);
            throw MoveError(error.what());
        }
        return outcome;
    }

    // The original stays in place while the copy is saved, so a failure only needs the copy
    // removed and the source is untouched.
    const dom::Node copy = CopyTreeNode(node, target, programDirectory);
    outcome.moved =
        place.before ? parent.InsertBefore(copy, place.before) : parent.AppendChild(copy);
    try {
        Save(target);
    } catch (const dom::DomError& error) {
        parent.RemoveChild(copy);
        throw MoveError(error.what());
    }
    // Reached only once the target has been saved, so the item is not missing from both documents
    // at any point.
    oldParent.RemoveChild(node);
    try {
        Save(source);
    } catch (const dom::DomError& error) {
        // Memory is brought back in line with the source file, which still holds the item. Nothing
        // is thrown, because the new place is already saved and `moved` is valid.
        PutBack(node, oldParent, oldNext);
        outcome.leftInSource = true;
        outcome.reason = error.what();
    }
    return outcome;
}

}  // namespace exchange
