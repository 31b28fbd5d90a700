/*
 * Collects the text, and where asked the markup, of chosen elements while SAX events stream past.
 * One stack holds a frame for each open element and another the fields being captured, so a nested
 * field and the fields around it take the same text at once. StartElement pushes a frame and Begin
 * ties a capture to it, so Begin must come directly after its StartElement, and EndElement must
 * match each start. Text reaches the captures through Append; blank text may first wait in
 * m_pendingBlank until the next event shows whether it is content or layout.
 */
#include "feeds/FeedFieldText.h"

#include "feeds/FeedValues.h"

namespace feeds {

namespace {

bool IsBlank(std::string_view text) {
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    }
    return true;
}

// Where a field's markup goes, or none when it collects none (or no more).
std::string* MarkupOf(Capture& capture) {
    // A pure markup field writes into `text` and stops at `overflow`; one that collects both has a
    // second buffer with its own flag, so its plain text can go on after its markup is full.
    if (capture.markup) return capture.overflow ? nullptr : &capture.text;
    if (capture.alsoMarkup) return capture.markupOverflow ? nullptr : &capture.markupText;
    return nullptr;
}

void MarkFull(Capture& capture) {
    if (capture.markup) {
        capture.overflow = true;
    } else {
        capture.markupOverflow = true;
    }
}

// Appends as much of `piece` as `cap` leaves room for, on a character boundary.
void AppendCapped(std::string& buffer, std::string_view piece, size_t cap, bool& overflow) {
    // Where `room` is above 0 it is less than the piece's length, so piece[room] exists. Stepping
    // back over UTF-8 continuation bytes keeps a character whole: with a cap of 10, 8 bytes held
    // and a three-byte character coming, room goes from 2 to 0 and nothing is added.
    if (buffer.size() + piece.size() > cap) {
        // Markup written around the text may already have used the room.
        size_t room = buffer.size() < cap ? cap - buffer.size() : 0;
        while (room > 0 && (static_cast<unsigned char>(piece[room]) & 0xC0) == 0x80) --room;
        buffer.append(piece.substr(0, room));
        overflow = true;
        return;
    }
    buffer.append(piece);
}

// The length of TextAsHtml(text).
size_t EscapedLength(std::string_view text) {
    // For a<b&c this gives 5 + 3 + 4 = 12. It must keep step with TextAsHtml, since Append judges
    // by it whether deferred markup still fits.
    size_t length = text.size();
    for (char c : text) {
        if (c == '<' || c == '>') length += 3;
        if (c == '&') length += 4;
    }
    return length;
}

// Makes the markup a deferred field would have collected by now.
void MakeDeferredMarkup(Capture& capture) {
    // `text` is complete here: while the field was deferred its escaped length fitted the cap, and
    // the plain text is never longer than that.
    if (!capture.markupDeferred) return;
    capture.markupText = TextAsHtml(capture.text);
    capture.markupDeferred = false;
}

}  // namespace

bool FieldTextCollector::WantsMarkup() const {
    for (const Capture& capture : m_captures) {
        if ((capture.markup && !capture.overflow) ||
            (capture.alsoMarkup && !capture.markupOverflow))
            return true;
    }
    return false;
}

void FieldTextCollector::StartElement(const std::string& openTag) {
    if (Active()) {
        m_pendingBlank.clear();
        CloseOpenTags();
        // Marks the parent, whose frame is still the last one; the new element's frame is pushed
        // at the end.
        NoteChild(false);
        for (Capture& capture : m_captures) {
            // Text from before the first element has to be in the markup ahead of that element's
            // tag.
            MakeDeferredMarkup(capture);
            capture.sawElement = true;
            std::string* markup = MarkupOf(capture);
            if (!markup) continue;
            // A start tag goes in whole or not at all; when it does not fit, the field takes no
            // more markup.
            if (markup->size() + openTag.size() > capture.cap) {
                MarkFull(capture);
                continue;
            }
            *markup += openTag;
            capture.tagOpen = true;
        }
    }
    // Pushed even when no field is active, since depths are counted from this stack.
    m_frames.emplace_back();
}

void FieldTextCollector::Begin(Capture capture, bool markup, bool alsoMarkup) {
    // The index of the frame just pushed; with no frame the subtraction would wrap round.
    capture.depth = m_frames.size() - 1;
    capture.markup = markup;
    capture.alsoMarkup = alsoMarkup && !markup;
    capture.markupDeferred = capture.alsoMarkup;
    m_captures.push_back(std::move(capture));
}

std::optional<Capture> FieldTextCollector::EndElement(std::string_view qualifiedName) {
    if (m_frames.empty()) return std::nullopt;
    const size_t depth = m_frames.size() - 1;
    std::optional<Capture> ended;
    if (Active()) {
        if (!m_pendingBlank.empty()) {
            // Blank text alone in an element is its content; blank text
            // between child elements is layout.
            if (!m_frames.back().hasChild) {
                KeepPendingBlank();
            } else {
                m_pendingBlank.clear();
            }
        }
        for (Capture& capture : m_captures) {
            // The captured element's own start tag came before Begin, so its end tag is left out
            // too and only the inner markup remains.
            if (capture.depth == depth) continue;
            std::string* markup = MarkupOf(capture);
            if (!markup) continue;
            if (capture.tagOpen) {
                *markup += "/>";
                capture.tagOpen = false;
            } else {
                markup->append("</").append(qualifiedName).append(">");
            }
        }
        // Fields nest as their elements do, so the one that ends here can only be the last.
        if (m_captures.back().depth == depth) {
            ended = std::move(m_captures.back());
            m_captures.pop_back();
        }
    }
    m_frames.pop_back();
    return ended;
}

// Only the captures go, and their text with them; the frames stay until their elements end.
void FieldTextCollector::DropDeeperThan(size_t depth) {
    while (!m_captures.empty() && m_captures.back().depth > depth) m_captures.pop_back();
}

void FieldTextCollector::NoteChild(bool isText) {
    Frame& frame = m_frames.back();
    if (!frame.hasChild) frame.firstIsText = isText;
    frame.hasChild = true;
    frame.lastIsText = isText;
}

void FieldTextCollector::CloseOpenTags() {
    for (Capture& capture : m_captures) {
        if (capture.tagOpen) {
            if (std::string* markup = MarkupOf(capture)) *markup += '>';
            capture.tagOpen = false;
        }
    }
}

void FieldTextCollector::Append(std::string_view text) {
    CloseOpenTags();
    std::string escaped;
    for (Capture& capture : m_captures) {
        bool deferred = false;
        if (capture.markupDeferred) {
            // Deferred only while the whole markup fits: where it would be
            // cut, it is made, and cut as it always is.
            const size_t length = EscapedLength(text);
            // With a cap of 100 and 96 bytes counted, a&b needs 7 more and makes 103. The markup
            // is then built from the text so far, before this piece joins `text`, and the piece is
            // cut below.
            deferred = capture.deferredMarkupBytes + length <= capture.cap;
            if (deferred) {
                capture.deferredMarkupBytes += length;
            } else {
                MakeDeferredMarkup(capture);
            }
        }
        if (!capture.markup && !capture.overflow)
            AppendCapped(capture.text, text, capture.cap, capture.overflow);
        if (deferred) continue;
        std::string* markup = MarkupOf(capture);
        if (!markup) continue;
        if (escaped.empty()) escaped = TextAsHtml(text);
        bool full = false;
        AppendCapped(*markup, escaped, capture.cap, full);
        if (full) MarkFull(capture);
    }
}

void FieldTextCollector::KeepPendingBlank() {
    std::string blank;
    blank.swap(m_pendingBlank);
    Append(blank);
    NoteChild(true);
}

void FieldTextCollector::Characters(std::string_view text) {
    if (!Active() || text.empty()) return;
    const Frame& frame = m_frames.back();
    // Blank text is kept at once when it follows text or when the element began with text.
    // Otherwise it waits: text after it keeps it, a child element drops it.
    if (IsBlank(text) && !frame.lastIsText && !(frame.hasChild && frame.firstIsText)) {
        // Whether blank text counts is known only from what follows it.
        m_pendingBlank.append(text);
        return;
    }
    if (!m_pendingBlank.empty()) KeepPendingBlank();
    Append(text);
    NoteChild(true);
}

void FieldTextCollector::CData(std::string_view text) {
    if (!Active()) return;
    m_pendingBlank.clear();
    // Inside markup a CDATA section's text is text, so it is escaped like any.
    Append(text);
    // Counts as a child that is not text, so blank text right after it waits, unless the element
    // began with text.
    NoteChild(false);
}

void FieldTextCollector::OtherChild() {
    if (!Active()) return;
    m_pendingBlank.clear();
    // An element that holds just a comment and blank text therefore gives an empty field.
    NoteChild(false);
}

}  // namespace feeds
