#pragma once
// The text of the feed fields being read, collected from SAX events exactly
// as the DOM's text of those elements used to read: the character data of
// the element and its descendants, CDATA included, with blank text between
// child elements dropped as layout (and kept when it is all an element
// holds). An XHTML field collects its markup instead; an RSS description
// collects both, its markup being what counts when it holds elements. Each
// field is capped.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "feeds/FeedEntryBuilder.h"

namespace feeds {

enum class CaptureTarget { EntryField, ChannelTitle, ChannelLink };

// One field being collected, and what it is for.
struct Capture {
    CaptureTarget target = CaptureTarget::EntryField;
    FieldInfo field;
    int position = 0;       // the field's place among its entry's children
    size_t entry = 0;       // which open entry it belongs to
    std::string href;       // an RSS link element's href attribute, used when it has no text
    std::string base;       // the xml:base in scope, empty when none is
    std::string text;       // what was collected
    bool overflow = false;  // more came than the cap allows
    size_t cap = 0;

    size_t depth = 0;  // the captured element's depth
    bool markup = false;
    bool tagOpen = false;  // markup: a start tag's ">" is not written yet

    // Text that holds elements (XHTML in an RSS description): its markup is
    // collected beside the text, in `markupText`.
    bool alsoMarkup = false;
    std::string markupText;
    bool markupOverflow = false;
    bool sawElement = false;
    // Until an element comes, the markup is only the text escaped: it is
    // made then, and meanwhile only its length is counted.
    bool markupDeferred = false;
    size_t deferredMarkupBytes = 0;
};

class FieldTextCollector {
public:
    bool Active() const { return !m_captures.empty(); }
    // Whether a start tag's text is wanted (some field collects markup).
    bool WantsMarkup() const;

    // Every element's start and end, in document order. `openTag` is the
    // start tag without its ">" ("<p class=\"a\""), only when WantsMarkup().
    void StartElement(const std::string& openTag);
    // Ends the innermost element; gives back the field that ends with it.
    std::optional<Capture> EndElement(std::string_view qualifiedName);

    // Collects the element just started.
    void Begin(Capture capture, bool markup, bool alsoMarkup = false);

    void Characters(std::string_view text);
    void CData(std::string_view text);
    void OtherChild();  // a comment, a processing instruction, an unknown entity

    // Drops the fields inside an element of `depth` that ends early.
    void DropDeeperThan(size_t depth);

private:
    // Where one element stands, as far as the text of an enclosing field cares.
    struct Frame {
        bool hasChild = false;
        bool firstIsText = false;
        bool lastIsText = false;
    };

    void Append(std::string_view text);
    void CloseOpenTags();
    void NoteChild(bool isText);
    void KeepPendingBlank();

    std::vector<Frame> m_frames;
    std::vector<Capture> m_captures;
    std::string m_pendingBlank;
};

}  // namespace feeds
