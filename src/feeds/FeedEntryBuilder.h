#pragma once
// Collects the children of one feed entry as the reader meets them and
// decides at the entry's end what its tree item holds. RSS entries keep the
// long-standing rules (the name tests of MatchEntryChild, the later title
// winning, one Desc per description) and fill only what those leave empty
// from the fields feeds commonly use instead; Atom entries follow Atom's
// own rules. Of the entry's texts (description or summary, the full content,
// media:description) the fullest becomes the first Desc and another is kept
// beside it only where the first does not already hold it.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "feeds/FeedConverter.h"
#include "feeds/FeedEntry.h"

namespace feeds {

enum class EntryFormat { Rss, Atom };

enum class FieldKind {
    None,
    Title,                // RSS title, Atom title
    FallbackTitle,        // RSS dc:title
    Link,                 // RSS link text (Atom links come through AddAtomLink)
    Date,                 // RSS pubDate; Atom published, updated, issued, modified
    Description,          // RSS description
    FallbackDate,         // RSS dc:date
    FallbackDescription,  // RSS content:encoded
    PermalinkGuid,        // RSS guid that is a permalink
    Summary,              // Atom summary; JSON Feed summary
    Content,              // Atom content; JSON Feed content_html, content_text
    MediaTitle,           // media:title, where nothing else names the entry
    PlainDescription,     // media:description, itunes:summary, dc:description: text unless HTML
    EnclosureLink,        // an enclosure's or media:content's url, the link of last resort
    AtomLinkText,         // an Atom link that gives its address as text, not href
    LateDate,             // dcterms dates, Atom dates in RSS, dc:date in Atom: the last resort
    Author,               // RSS author, dc:creator, itunes:author, an Atom person's name
    Category,             // RSS category, dc:subject
};

// The entry's pictures by where they come from, the most telling first.
enum class ImageSource {
    NamedImage,      // itunes:image, a JSON Feed item's image
    MediaThumbnail,  // media:thumbnail, also inside media:content
    MediaContent,    // media:content of a picture type
    ImageEnclosure,  // an RSS enclosure of a picture type
};

// How an Atom text construct's content is to be read.
enum class TextType { Text, Html, Xhtml };

struct FieldInfo {
    FieldKind kind = FieldKind::None;
    TextType type = TextType::Text;  // of the content, once decoded
    bool base64 = false;             // Atom: the content is base64 of it
    bool base64ByType = false;       // only because its media type is not a text one
    int dateRank = 0;                // Atom: lower is preferred (published first)
};

// The name of an element as the parser gives it.
struct ElementName {
    std::string_view qualified;  // prefix:local, or local
    std::string_view local;
    std::string_view uri;  // namespace, empty when none
};

class EntryBuilder {
public:
    // `feedAddress` is what relative addresses in the entry's texts resolve
    // against where neither xml:base nor the entry's link gives a base.
    EntryBuilder(EntryFormat format, std::string feedAddress)
        : m_format(format), m_feedAddress(std::move(feedAddress)) {}

    EntryFormat Format() const { return m_format; }

    // A finished field: `position` is the child's index in the entry, `value`
    // its text (a link already resolved, empty when it is no web link).
    // `textBase` is the xml:base in scope of a description-like field, empty
    // where none is.
    void AddField(const FieldInfo& field, int position, std::string value,
                  std::string textBase = {});
    // Addresses already resolved and checked to be web addresses (empty
    // ones are ignored).
    // `type` and `length` as the feed gives them; a length that is no
    // number of bytes is left out.
    void AddEnclosure(std::string href, std::string_view type, std::string_view length);
    void AddImage(ImageSource source, std::string href);
    void AddCategory(std::string_view term);
    void AddAtomLink(int position, std::string_view rel, std::string href);
    // An Atom link inside an RSS entry (atom:link, a10:link): a link only
    // where the entry's own fields give none.
    void AddForeignAtomLink(int position, std::string_view rel, std::string href);

    FeedEntry Finish(const FeedLimits& limits);

private:
    struct Value {
        int position = -1;
        std::string text;
        bool Present() const { return position >= 0; }
    };

    // One of the entry's texts, HTML by now.
    struct Text {
        std::string html;
        std::string base;  // its xml:base, empty when none
    };

    void SetLast(Value& slot, int position, std::string text);
    static void SetFirst(Value& slot, int position, std::string text);
    void AddAuthor(std::string_view name);
    void ChooseDescriptions(FeedEntry& entry, const std::string& link, const FeedLimits& limits);

    EntryFormat m_format;
    std::string m_feedAddress;
    Value m_title;
    Value m_fallbackTitle;
    Value m_link;
    Value m_guid;
    Value m_date;
    int m_dateRank = 1 << 20;
    Value m_fallbackDate;
    std::vector<Text> m_descriptions;  // RSS description, Atom summary
    std::optional<Text> m_content;     // RSS content:encoded, Atom content
    std::optional<Text> m_plainDescription;
    Value m_alternateLink;
    Value m_firstLink;
    Value m_mediaTitle;
    Value m_enclosureLink;
    Value m_lateDate;
    std::vector<std::string> m_authors;
    std::set<std::string> m_authorsSeen;
    std::vector<std::string> m_categories;
    std::set<std::string> m_categoriesSeen;
    std::vector<FeedEnclosure> m_enclosures;
    std::set<std::string> m_enclosuresSeen;
    std::string m_image;
    int m_imageRank = 1 << 20;
};

// Which field of an entry a child element is, by the entry's format.
FieldInfo ClassifyEntryChild(EntryFormat format, const ElementName& name,
                             std::string_view typeAttribute, std::string_view modeAttribute,
                             std::string_view srcAttribute, std::string_view isPermaLink);

// An RSS author's name: "jo@example.com (Jo)" and "Jo <jo@example.com>" name Jo.
std::string AuthorName(std::string_view author);

// Entry children that name a file or a picture in their attributes.
enum class MediaElement {
    None,
    Enclosure,       // RSS enclosure: url, type, length
    MediaContent,    // media:content: url, type, medium, fileSize; a picture or a file
    MediaThumbnail,  // media:thumbnail: url
    ItunesImage,     // itunes:image: href
};
MediaElement ClassifyMediaElement(const ElementName& name);

// Whether media:content's type or medium says it is a picture.
bool IsImageMedia(std::string_view type, std::string_view medium);

// media:group, whose children stand for the entry's own (YouTube, podcasts).
bool IsMediaGroup(const ElementName& name);

// Atom text construct types ("text", "html", "xhtml", and Atom 0.3's MIME
// types with its mode) as the reader takes them; `base64` tells whether the
// content is base64 of that.
TextType AtomTextType(std::string_view type, std::string_view mode, bool atom03,
                      bool* base64 = nullptr, bool* base64ByType = nullptr);

// Whether an element of this namespace is an RSS 1.0 or 0.90 element (in
// feeds that give those a prefix).
bool IsRssNamespace(std::string_view uri);

// The namespace feeds mean by a prefix they use without declaring it
// (content, dc, itunes, media); empty for any other prefix.
std::string_view UndeclaredPrefixNamespace(std::string_view prefix);

bool IsAtomNamespace(std::string_view uri);
bool IsAtom03Namespace(std::string_view uri);

}  // namespace feeds
