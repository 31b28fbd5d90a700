#include "treeview/TreeUndoStack.h"

#include <algorithm>

#include "treedoc/ItemResolution.h"
#include "treedoc/TreeFormat.h"

namespace treeview {

namespace {

// Whether `node` hangs, through its parents, from its document's root.
bool InItsDocument(const dom::Node& node) {
    if (!node) return false;
    const dom::Node root = node.OwnerDocument().DocumentElement();
    for (dom::Node at = node; at; at = at.ParentNode()) {
        if (at == root) return true;
    }
    return false;
}

void RestoreAttributes(dom::Node node,
                       const std::vector<std::pair<std::string, std::string>>& attributes) {
    // Values first, in place: an attribute that reads as it did keeps the
    // form it is written in, and one set again keeps its position.
    for (const auto& [name, value] : attributes) node.SetAttribute(name, value);
    std::vector<std::string> wanted;
    wanted.reserve(attributes.size());
    for (const auto& attribute : attributes) wanted.push_back(attribute.first);
    for (const std::string& name : node.AttributeNames()) {
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end()) {
            node.RemoveAttribute(name);
        }
    }
    // One removed by the edit came back at the end: from the first one out
    // of place on, they are written again in their old order.
    const std::vector<std::string> now = node.AttributeNames();
    size_t same = 0;
    while (same < now.size() && same < wanted.size() && now[same] == wanted[same]) ++same;
    for (size_t i = same; i < attributes.size(); ++i) node.RemoveAttribute(attributes[i].first);
    for (size_t i = same; i < attributes.size(); ++i) {
        node.SetAttribute(attributes[i].first, attributes[i].second);
    }
}

void RestoreDescription(dom::Node node, const std::optional<std::string>& description) {
    const bool hasDesc = treedoc::FirstChildIsNamed(node, treedoc::kDescElement);
    if (description) {
        if (hasDesc) dom::Node(node.FirstChild()).SetText(*description);
        return;
    }
    // The edit made the Desc of an item that had no children.
    if (hasDesc) node.RemoveChild(node.FirstChild());
}

}  // namespace

std::vector<dom::Document> TreeUndoStack::Entry::Documents() const {
    std::vector<dom::Document> docs;
    if (node) docs.push_back(node.OwnerDocument());
    if (movedCopy) docs.push_back(movedCopy.OwnerDocument());
    return docs;
}

NodePlace TreeUndoStack::PlaceOf(const dom::Node& node) {
    return {node.ParentNode(), node.NextSibling()};
}

TreeUndoStack::Entry TreeUndoStack::DeleteEntry(const dom::Node& node, const NodePlace& before) {
    Entry entry;
    entry.kind = Kind::Delete;
    entry.title = treedoc::GetNodeAttribute(node, treedoc::kAttrTitle);
    entry.node = node;
    entry.before = before;
    return entry;
}

TreeUndoStack::Entry TreeUndoStack::MoveEntry(const dom::Node& node, const NodePlace& before,
                                              const dom::Node& movedCopy) {
    Entry entry = DeleteEntry(node, before);
    entry.kind = Kind::Move;
    entry.movedCopy = movedCopy;
    return entry;
}

TreeUndoStack::Entry TreeUndoStack::PropertiesEntry(const dom::Node& node) {
    Entry entry;
    entry.kind = Kind::Properties;
    entry.title = treedoc::GetNodeAttribute(node, treedoc::kAttrTitle);
    entry.node = node;
    for (const std::string& name : node.AttributeNames()) {
        entry.attributes.emplace_back(name, node.GetAttribute(name));
    }
    if (treedoc::FirstChildIsNamed(node, treedoc::kDescElement)) {
        entry.description = node.FirstChild().Text();
    }
    return entry;
}

void TreeUndoStack::Push(Entry entry) {
    m_entries.push_back(std::move(entry));
    while (m_entries.size() > kLimit) m_entries.pop_front();
}

void TreeUndoStack::DropTouching(const dom::Document& doc) {
    std::erase_if(m_entries, [&doc](const Entry& entry) {
        for (const dom::Document& touched : entry.Documents()) {
            if (touched == doc) return true;
        }
        return false;
    });
}

bool TreeUndoStack::PlacesStillThere(const Entry& entry) {
    if (entry.kind == Kind::Properties) return InItsDocument(entry.node);
    if (!InItsDocument(entry.before.parent)) return false;
    return !entry.movedCopy || InItsDocument(entry.movedCopy);
}

void TreeUndoStack::PutBack(const Entry& entry) {
    if (entry.kind == Kind::Properties) {
        RestoreAttributes(entry.node, entry.attributes);
        RestoreDescription(entry.node, entry.description);
        return;
    }
    dom::Node parent = entry.before.parent;
    const dom::Node& next = entry.before.next;
    // The sibling it stood before may have gone since (a later edit that
    // was not taken back): it goes last then.
    if (next && next.ParentNode() == parent) {
        parent.InsertBefore(entry.node, next);
    } else {
        parent.AppendChild(entry.node);
    }
}

void TreeUndoStack::RemoveMovedCopy(const Entry& entry) {
    if (!entry.movedCopy) return;
    if (dom::Node parent = entry.movedCopy.ParentNode()) parent.RemoveChild(entry.movedCopy);
}

}  // namespace treeview
