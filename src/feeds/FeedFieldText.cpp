/*
 * Gathers the text of feed elements, with their inner markup where a capture wants it, as parser
 * events pass by. Each open element has a frame and each capture notes the depth of its element;
 * captures form a stack, and an event feeds all of them at once. For one element the order is
 * StartElement, Begin, its content, then EndElement, which hands back the finished capture. Blank
 * text waits in m_pendingBlank until the next event shows whether it counts.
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

}  // namespace

bool FieldTextCollector::WantsMarkup() const {
    for (const Capture& capture : m_captures) {
        if (capture.markup && !capture.overflow) return true;
    }
    return false;
}

void FieldTextCollector::StartElement(const std::string& openTag) {
    if (Active()) {
        m_pendingBlank.clear();
        CloseOpenTags();
        // Marks the parent, so it must run before the new element's frame is pushed.
        NoteChild(false);
        for (Capture& capture : m_captures) {
            if (!capture.markup || capture.overflow) continue;
            if (capture.text.size() + openTag.size() > capture.cap) {
                // A tag that does not fit is left out whole, and the capture takes nothing more.
                capture.overflow = true;
                continue;
            }
            // The tag comes without its closing bracket, because only the next event tells whether
            // the element is empty.
            capture.text += openTag;
            capture.tagOpen = true;
        }
    }
    // Pushed even when nothing is captured, so that depths are right once a capture begins.
    m_frames.emplace_back();
}

void FieldTextCollector::Begin(Capture capture, bool markup) {
    // Needs the element's own StartElement first; with no frame the subtraction would wrap.
    capture.depth = m_frames.size() - 1;
    capture.markup = markup;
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
            // A capture's own element is skipped, as its start tag was written before the capture
            // existed.
            if (!capture.markup || capture.depth == depth || capture.overflow) continue;
            if (capture.tagOpen) {
                capture.text += "/>";
                capture.tagOpen = false;
            } else {
                capture.text.append("</").append(qualifiedName).append(">");
            }
        }
        if (m_captures.back().depth == depth) {
            ended = std::move(m_captures.back());
            m_captures.pop_back();
        }
    }
    m_frames.pop_back();
    return ended;
}

// Discards captures without returning them; the frames stay, since their elements are still open.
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
            capture.text += '>';
            capture.tagOpen = false;
        }
    }
}

void FieldTextCollector::Append(std::string_view text) {
    CloseOpenTags();
    for (Capture& capture : m_captures) {
        if (capture.overflow) continue;
        const std::string escaped = capture.markup ? TextAsHtml(text) : std::string();
        const std::string_view piece = capture.markup ? std::string_view(escaped) : text;
        if (capture.text.size() + piece.size() > capture.cap) {
            // Markup written around the text may already have used the room.
            size_t room = capture.text.size() < capture.cap ? capture.cap - capture.text.size() : 0;
            while (room > 0 && (static_cast<unsigned char>(piece[room]) & 0xC0) == 0x80) --room;
            // Steps back to a character boundary: with 2 bytes of room and a 3-byte character
            // next, room falls to 0 and nothing is added.
            capture.text.append(piece.substr(0, room));
            capture.overflow = true;
            continue;
        }
        capture.text.append(piece);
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
    // Blank text directly after text, or in an element that began with text, is kept at once.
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
    // Counts as a non-text child, so blank text right after it may be held back.
    NoteChild(false);
}

void FieldTextCollector::OtherChild() {
    if (!Active()) return;
    m_pendingBlank.clear();
    NoteChild(false);
}

}  // namespace feeds
