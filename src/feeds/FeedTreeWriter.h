#pragma once
// Writes the tree document of a converted feed as text while the feed is
// read, byte for byte as the DOM service saves such a document (declaration,
// stylesheet instruction, two-space indentation, the same escaping), so
// copies written before and after the converter streamed read and compare
// the same.

#include <cstddef>
#include <string>
#include <string_view>

#include "feeds/FeedEntry.h"
#include "feeds/Headline.h"

namespace feeds {

// Where the text of a copy goes as it is written. This one keeps the whole
// text; one that writes a file hands it on as it grows.
class TreeTextOutput {
public:
    virtual ~TreeTextOutput() = default;
    // The text written since the output last handed it on; the writer
    // appends to it.
    std::string& Text() { return m_text; }
    // Called after each entry: an output may hand on what Text() holds.
    virtual void EntryDone() {}
    // Forgets everything written, to write the copy again from the start.
    virtual void Restart() { m_text.clear(); }
    // Puts `start` in place of the first `oldBytes` of the copy.
    virtual void ReplaceStart(size_t oldBytes, std::string_view start) {
        m_text.replace(0, oldBytes, start);
    }
    // A write failed: what follows is lost, the copy cannot be saved.
    virtual bool Failed() const { return false; }

protected:
    std::string m_text;
};

// What the root's start tag says besides what the feed says of itself.
struct TreeHead {
    std::string baseUrl;
    std::string updated;  // when the copy was made
    bool repaired = false;
    std::string etag;
    std::string lastModified;
};

// Takes a feed's entries and writes each at once. The root's start tag is
// written with the first entry, with what the feed had said of itself by
// then; Finish writes it again when the end of the feed changed it (a late
// channel title, entries over the limit), so the copy is as if written whole.
class FeedTreeWriter final : public FeedEntrySink {
public:
    FeedTreeWriter(TreeTextOutput& out, TreeHead head);

    void Entry(const FeedChannel& channel, FeedEntry&& entry) override;
    bool Stopped() const override { return m_out.Failed(); }

    // Ends the document.
    void Finish(const FeedChannel& channel, size_t omitted);

    size_t EntryCount() const { return m_entries; }
    // The first entry as the copy holds it.
    const FirstEntry& First() const { return m_first; }

private:
    std::string StartTag(const FeedChannel& channel, size_t omitted, bool empty) const;

    TreeTextOutput& m_out;
    TreeHead m_head;
    std::string m_writtenStart;  // the declaration to the root's start tag, as written
    size_t m_entries = 0;
    FirstEntry m_first;
};

// `text` escaped for an attribute value or for element content, with every
// character XML 1.0 cannot hold left out.
void AppendEscapedAttribute(std::string& out, std::string_view text);
void AppendEscapedText(std::string& out, std::string_view text);

}  // namespace feeds
