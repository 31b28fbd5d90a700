/*
 * Turns JSON Feed text into entries while it is being parsed, without building a document tree.
 * The parser's events drive JsonFeedSax, which knows its place by nesting depth, the last key and
 * the part of the item it is in. Values gather in one ItemValues; when the item's object closes,
 * EndItem passes them through an EntryBuilder and hands the entry to the sink. Channel values are
 * stored as they arrive, so an entry goes out with what was read before it. ReadJsonFeed runs the
 * parse and then judges whether the text was a feed at all.
 */
#include "feeds/FeedJsonReader.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "feeds/FeedEntryBuilder.h"
#include "feeds/FeedValues.h"

namespace feeds {

namespace {

using Json = nlohmann::json;

// Item fields by name; the description takes the first of the three kinds
// in this order, whatever order the item lists them in.
enum class ItemField {
    // The enumerators index the `values` and `order` arrays of ItemValues, which therefore need
    // nine places, 0 to 8. A new field means larger arrays.
    None,
    Title,
    Url,
    ExternalUrl,
    Published,
    Modified,
    ContentHtml,
    ContentText,
    Summary
};

ItemField ItemFieldNamed(const std::string& key) {
    if (key == "title") return ItemField::Title;
    if (key == "url") return ItemField::Url;
    if (key == "external_url") return ItemField::ExternalUrl;
    if (key == "date_published") return ItemField::Published;
    if (key == "date_modified") return ItemField::Modified;
    if (key == "content_html") return ItemField::ContentHtml;
    if (key == "content_text") return ItemField::ContentText;
    if (key == "summary") return ItemField::Summary;
    return ItemField::None;
}

// The size stays text, whether the feed gave it as a string or as a whole number.
struct ItemAttachment {
    std::string url;
    std::string mimeType;
    std::string size;
};

// What one item has given so far. A value stays unset until a non-empty one comes, and `order`
// records its place among the values kept, counted by `next`: an item listing url and then title
// gives url 0 and title 1.
struct ItemValues {
    std::optional<std::string> values[9];
    int order[9] = {};
    int next = 0;
    std::string image;
    std::vector<std::string> authors;
    std::vector<std::string> tags;
    std::vector<ItemAttachment> attachments;
};

// The arrays and objects inside an item that hold more than one value.
enum class ItemPart { None, Tags, Authors, Author, Attachments };

// Depth counts open objects and arrays: the root is 1, the items array 2, an item 3, its tags,
// authors, author or attachments 4, and an object inside authors or attachments 5. The same key at
// another depth is thus not mistaken for an item's field.
class JsonFeedSax : public nlohmann::json_sax<Json> {
public:
    JsonFeedSax(const std::string& url, const FeedLimits& limits, FeedContent& content)
        : m_url(url), m_limits(limits), m_content(content) {}

    // Values of no use here still go through Scalar, as an empty string, so that the pending key
    // is cleared; an item's own fields skip empty values, so a null title counts as absent.
    bool null() override { return Scalar({}); }
    bool boolean(bool) override { return Scalar({}); }
    bool number_integer(number_integer_t value) override { return Number(std::to_string(value)); }
    bool number_unsigned(number_unsigned_t value) override { return Number(std::to_string(value)); }
    bool number_float(number_float_t, const string_t&) override { return Scalar({}); }
    bool binary(binary_t&) override { return Scalar({}); }
    bool string(string_t& value) override { return Scalar(value); }

    bool start_object(std::size_t) override {
        ++m_depth;
        // A root array also reaches depth 1 but leaves this false, which ReadJsonFeed later
        // reports as not a feed.
        if (m_depth == 1) m_rootIsObject = true;
        if (m_depth == 3 && m_inItems) StartItem();
        if (m_depth == 4 && m_item && m_key == "author") m_part = ItemPart::Author;
        // Each object gets its own element first, and PartValue then fills the last one.
        if (m_depth == 5 && m_item && m_part == ItemPart::Authors) m_item->authors.emplace_back();
        if (m_depth == 5 && m_item && m_part == ItemPart::Attachments)
            m_item->attachments.emplace_back();
        // Cleared only after the checks above have used it; left in place, it would name the first
        // value inside the container.
        m_key.clear();
        return true;
    }
    bool end_object() override {
        // Must run before the depth drops, since depth 3 is what marks the end of an item.
        if (m_depth == 3 && m_inItems) EndItem();
        if (m_depth == 4 && m_part == ItemPart::Author) m_part = ItemPart::None;
        --m_depth;
        m_key.clear();
        return true;
    }
    bool start_array(std::size_t) override {
        ++m_depth;
        if (m_depth == 2 && m_key == "items") {
            m_inItems = true;
            // Stays true after the array ends, unlike m_inItems, because IsFeed asks after the
            // whole parse.
            m_sawItems = true;
        }
        if (m_depth == 4 && m_item) {
            // Other arrays give None, and PartValue then ignores what they hold.
            m_part = m_key == "tags"          ? ItemPart::Tags
                     : m_key == "authors"     ? ItemPart::Authors
                     : m_key == "attachments" ? ItemPart::Attachments
                                              : ItemPart::None;
        }
        m_key.clear();
        return true;
    }
    bool end_array() override {
        if (m_depth == 2) m_inItems = false;
        if (m_depth == 4) m_part = ItemPart::None;
        --m_depth;
        m_key.clear();
        return true;
    }
    bool key(string_t& value) override {
        m_key = value;
        return true;
    }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& e) override {
        m_errorPosition = position;
        m_errorText = e.what();
        // Returning false stops the parse, and sax_parse returns false in turn.
        return false;
    }

    bool RootIsObject() const { return m_rootIsObject; }
    bool IsFeed() const {
        // rfind with position 0 compares the start of the string only. An items array is enough
        // without a version, so {"items": []} passes as an empty feed.
        return m_version.rfind("https://jsonfeed.org/version/", 0) == 0 ||
               m_version.rfind("http://jsonfeed.org/version/", 0) == 0 || m_sawItems;
    }
    size_t ErrorPosition() const { return m_errorPosition; }

private:
    bool Scalar(const std::string& value) {
        if (m_depth == 1) {
            if (m_key == "version") m_version = value;
            // Finished as they come: the entries that follow are written
            // with the channel as it stands.
            if (m_key == "title") {
                m_content.channel.title = std::string(TrimXmlSpace(value));
                CutToChars(m_content.channel.title, m_limits.maxTitleChars);
            }
            if (m_key == "home_page_url")
                m_content.channel.link = ResolveWebLink(value, m_url, m_limits.maxLinkBytes);
        } else if (m_depth == 3 && m_item) {
            const ItemField field = ItemFieldNamed(m_key);
            const int index = static_cast<int>(field);
            // The first non-empty value wins, so a repeated key changes neither the value nor its
            // order.
            if (field != ItemField::None && !value.empty() && !m_item->values[index]) {
                m_item->values[index] = value;
                m_item->order[index] = m_item->next++;
            }
            if (m_key == "image" && m_item->image.empty()) m_item->image = value;
        } else if (m_item) {
            // Here the depth is 4 or more. Items over the limit never get this far, since m_item
            // is unset for them.
            PartValue(value);
        }
        m_key.clear();
        return true;
    }

    // A value inside one of the item's arrays or its author object.
    void PartValue(const std::string& value) {
        // The depth checks keep out values nested deeper, such as a name in some object inside an
        // author.
        switch (m_part) {
            case ItemPart::Tags:
                if (m_depth == 4) m_item->tags.push_back(value);
                break;
            case ItemPart::Author:
                // The single author object has no element waiting, so its name is added here; an
                // item with both author and authors gives the names of both.
                if (m_depth == 4 && m_key == "name") m_item->authors.push_back(value);
                break;
            case ItemPart::Authors:
                if (m_depth == 5 && m_key == "name" && !m_item->authors.empty())
                    m_item->authors.back() = value;
                break;
            case ItemPart::Attachments:
                if (m_depth == 5 && !m_item->attachments.empty()) {
                    ItemAttachment& attachment = m_item->attachments.back();
                    if (m_key == "url") attachment.url = value;
                    if (m_key == "mime_type") attachment.mimeType = value;
                    if (m_key == "size_in_bytes") attachment.size = value;
                }
                break;
            case ItemPart::None:
                break;
        }
    }

    // Numbers matter only as an attachment's size.
    bool Number(const std::string& text) {
        // Whole numbers are passed on as text for this one key; elsewhere they become empty, so a
        // title of 5 is ignored.
        if (m_item && m_part == ItemPart::Attachments && m_depth == 5 && m_key == "size_in_bytes")
            return Scalar(text);
        return Scalar({});
    }

    void StartItem() {
        // Past the limit m_item stays unset, so the item's values are dropped and EndItem returns
        // at once. With a limit of 2 and five items, starting from zero counts, 2 are kept and 3
        // omitted.
        if (m_content.kept >= m_limits.maxEntries) {
            ++m_content.omitted;
            return;
        }
        ++m_content.kept;
        m_item.emplace();
    }

    void EndItem();

    // References to the caller's objects, which must outlive the parse.
    const std::string& m_url;
    const FeedLimits& m_limits;
    FeedContent& m_content;
    int m_depth = 0;
    // The last key read, empty once a value or container has used it; array elements therefore see
    // no key.
    std::string m_key;
    bool m_rootIsObject = false;
    bool m_inItems = false;
    bool m_sawItems = false;
    std::string m_version;
    std::optional<ItemValues> m_item;
    ItemPart m_part = ItemPart::None;
    size_t m_errorPosition = 0;
    std::string m_errorText;
};

void JsonFeedSax::EndItem() {
    if (!m_item) return;
    // Moved out and reset before building, so the next item starts from empty values.
    ItemValues item = std::move(*m_item);
    m_item.reset();
    auto get = [&item](ItemField f) -> const std::optional<std::string>& {
        return item.values[static_cast<int>(f)];
    };
    auto order = [&item](ItemField f) { return item.order[static_cast<int>(f)]; };
    EntryBuilder builder(EntryFormat::Atom, m_url);
    if (get(ItemField::Title)) {
        builder.AddField(FieldInfo{.kind = FieldKind::Title, .type = TextType::Text},
                         order(ItemField::Title),
                         std::string(TrimXmlSpace(*get(ItemField::Title))));
    }
    // Both addresses are added when both are present, each with its own place in the item.
    for (ItemField f : {ItemField::Url, ItemField::ExternalUrl}) {
        if (get(f))
            builder.AddAtomLink(order(f), "",
                                ResolveWebLink(*get(f), m_url, m_limits.maxLinkBytes));
    }
    int rank = 0;
    for (ItemField f : {ItemField::Published, ItemField::Modified}) {
        if (get(f)) {
            builder.AddField(
                FieldInfo{.kind = FieldKind::Date, .type = TextType::Text, .dateRank = rank},
                order(f), std::string(TrimXmlSpace(*get(f))));
        }
        // Counts on even when a date is missing, so date_modified has rank 1 whether or not
        // date_published is there.
        ++rank;
    }
    // The content (HTML before text) and the summary; the builder keeps the
    // fuller first and the other where the first does not hold it.
    if (get(ItemField::ContentHtml)) {
        builder.AddField(FieldInfo{.kind = FieldKind::Content, .type = TextType::Html}, 0,
                         *get(ItemField::ContentHtml));
    } else if (get(ItemField::ContentText)) {
        builder.AddField(FieldInfo{.kind = FieldKind::Content, .type = TextType::Text}, 0,
                         TextAsHtml(*get(ItemField::ContentText)));
    }
    if (get(ItemField::Summary)) {
        builder.AddField(FieldInfo{.kind = FieldKind::Summary, .type = TextType::Text}, 0,
                         TextAsHtml(*get(ItemField::Summary)));
    }
    for (const std::string& name : item.authors)
        builder.AddField(FieldInfo{.kind = FieldKind::Author}, 0, name);
    for (const std::string& tag : item.tags) builder.AddCategory(tag);
    for (const ItemAttachment& attachment : item.attachments) {
        builder.AddEnclosure(ResolveWebLink(attachment.url, m_url, m_limits.maxLinkBytes),
                             attachment.mimeType, attachment.size);
    }
    // The item's own picture; the builder falls back to the content's first.
    builder.AddImage(ImageSource::NamedImage,
                     ResolveWebLink(item.image, m_url, m_limits.maxLinkBytes));
    // Without a sink the item is still counted in `kept`, but no entry is finished.
    if (m_content.sink) m_content.sink->Entry(m_content.channel, builder.Finish(m_limits));
}

void LineAndColumn(std::string_view text, size_t position, int& line, int& column) {
    line = 1;
    column = 1;
    for (size_t i = 0; i < position && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
}

}  // namespace

// The first character that is not white space decides; empty or blank text gives false. A "["
// counts as JSON here, although ReadJsonFeed accepts only an object as the root.
bool LooksLikeJson(std::string_view text) {
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        return c == '{' || c == '[';
    }
    return false;
}

JsonReadResult ReadJsonFeed(std::string_view text, const std::string& url, const FeedLimits& limits,
                            FeedContent& content) {
    JsonReadResult result;
    JsonFeedSax sax(url, limits, content);
    // The two flags make anything after the root value an error and let the parser skip comments
    // in the JSON.
    const bool parsed = Json::sax_parse(text.begin(), text.end(), &sax,
                                        nlohmann::detail::input_format_t::json, true, true);
    if (!parsed) {
        // The parser counts the byte it failed on, so one is taken off to get the bytes before it;
        // 0 is kept as 0, since the unsigned subtraction would wrap. Entries completed before the
        // fault have already gone to the sink.
        LineAndColumn(text, sax.ErrorPosition() > 0 ? sax.ErrorPosition() - 1 : 0, result.line,
                      result.column);
        result.error = "JSON 格式错误";
        return result;
    }
    // Can be judged only after the parse, because version and items may stand anywhere in the root
    // object.
    if (!sax.RootIsObject() || !sax.IsFeed()) {
        result.notAFeed = true;
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace feeds
