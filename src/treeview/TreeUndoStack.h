#pragma once
// The edits of this session that 撤消 can take back, newest last: a delete, a
// move (drag and drop, cut and paste) or a change of properties. Each entry
// keeps the very nodes it concerns: a deleted node stays valid while a handle
// holds it, so putting it back before the sibling it stood before gives the
// document the bytes it had, comments, white space and entity references
// included. Whole-document snapshots would not do: headline summaries, new
// items and pastes change the same documents in between, and taking a
// snapshot back would throw those away. The DOM side of taking an edit back
// lives here; the view checks the files and redraws.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "treedoc/Dom.h"

namespace treeview {

// Where a node stands: in `parent`, before `next` (any kind of node, so the
// white space around it comes back as it was; none when it was last).
struct NodePlace {
    dom::Node parent;
    dom::Node next;
};

class TreeUndoStack {
public:
    enum class Kind { Delete, Move, Properties };

    struct Entry {
        Kind kind = Kind::Delete;
        std::string title;  // the item's title when the edit was made, for messages
        // Delete: the removed node. Move: the node as it stood before.
        // Properties: the changed node.
        dom::Node node;
        NodePlace before;  // Delete and Move: where `node` stood
        // A move into another document left a copy there and took `node`
        // out of its own; none for a move within one document.
        dom::Node movedCopy;
        // Properties: the attributes in their order and the text of the Desc
        // in first place (none when there was no such Desc) before the edit.
        std::vector<std::pair<std::string, std::string>> attributes;
        std::optional<std::string> description;

        // The documents the entry changes back, the one the item returns to first.
        std::vector<dom::Document> Documents() const;
    };

    // As many as a session is likely to want back; the oldest go first.
    static constexpr size_t kLimit = 100;

    static NodePlace PlaceOf(const dom::Node& node);
    static Entry DeleteEntry(const dom::Node& node, const NodePlace& before);
    static Entry MoveEntry(const dom::Node& node, const NodePlace& before,
                           const dom::Node& movedCopy);
    // Taken before the properties of `node` change.
    static Entry PropertiesEntry(const dom::Node& node);

    void Push(Entry entry);
    bool Empty() const { return m_entries.empty(); }
    const Entry& Top() const { return m_entries.back(); }
    void Pop() { m_entries.pop_back(); }
    // Entries that change `doc`: none of them can be taken back any more.
    void DropTouching(const dom::Document& doc);
    size_t Size() const { return m_entries.size(); }

    // Whether the places the entry puts things back into are still in their
    // documents.
    static bool PlacesStillThere(const Entry& entry);
    // Puts `node` back where it stood (Delete, Move; the copy of a move into
    // another document stays: the caller removes it once the node's own
    // document is saved), or its properties as they were. Throws DomError.
    static void PutBack(const Entry& entry);
    // The copy a move left in another document leaves it. Throws DomError.
    static void RemoveMovedCopy(const Entry& entry);

private:
    std::deque<Entry> m_entries;
};

}  // namespace treeview
