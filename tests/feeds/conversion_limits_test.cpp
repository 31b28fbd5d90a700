// What one feed may cost: a bounded number of entries (the first ones, in
// feed order, the rest counted) and values cut with a visible mark, so every
// copy written can be read back by the program's own loader.

#include <gtest/gtest.h>

#include <string>

#include "feeds/ConversionSupport.h"
#include "feeds/FeedValues.h"

namespace {

using conversiontest::Convert;
using conversiontest::Load;
using conversiontest::Rss2;

// Kept and omitted add up to the entries in the feed: 25 items with a limit of 10 give 10 and 15.
// A feed exactly at its limit loses nothing. The 5000 blanks ahead of the RSS items must not use
// up any of the limit.
TEST(ConvertLimits, FirstEntriesAreKeptAndTheRestCounted) {
    struct Case {
        const char* what;
        std::string feed;
        size_t limit;
        size_t kept;
        size_t omitted;
    } const cases[] = {
        {"RSS",
         Rss2(std::string(5000, ' ') +
              [] {
                  // The lambda is called on the spot so the feed can be built inside the table.
                  // Each title is the item's index, which the loop below uses to check which
                  // entries were kept and in what order.
                  std::string items;
                  for (int i = 0; i < 25; ++i)
                      items += "<item><title>" + std::to_string(i) + "</title></item>";
                  return items;
              }()),
         10, 10, 15},
        {"Atom",
         "<feed xmlns=\"http://www.w3.org/2005/Atom\">" +
             [] {
                 std::string entries;
                 for (int i = 0; i < 7; ++i)
                     entries += "<entry><title>" + std::to_string(i) + "</title></entry>";
                 return entries;
             }() +
             "</feed>",
         5, 5, 2},
        {"JSON Feed",
         R"({"version":"https://jsonfeed.org/version/1.1","items":[{"title":"0"},{"title":"1"},{"title":"2"}]})",
         1, 1, 2},
        {"exactly at the limit", Rss2("<item><title>0</title></item><item><title>1</title></item>"),
         2, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        feeds::FeedLimits limits;
        // The other limits keep their defaults, so only the entry count can cause a difference.
        limits.maxEntries = c.limit;
        const feeds::ConvertedFeed converted = Convert(c.feed, "http://feeds.test/rss", "", limits);
        ASSERT_TRUE(converted.ok) << converted.error;
        EXPECT_EQ(converted.entryCount, c.kept);
        EXPECT_EQ(converted.omittedCount, c.omitted);
        const dom::Node root = Load(converted).DocumentElement();
        // The root tells the reader how many entries are missing; with none missing the attribute
        // reads as empty.
        EXPECT_EQ(root.GetAttribute("Omitted"), c.omitted ? std::to_string(c.omitted) : "");
        size_t index = 0;
        // The index advances with the node, so after the loop it equals the number of the root's
        // children. For a limit of 10 the titles must run from 0 to 9 and the index end at 10.
        for (dom::Node n = root.FirstChild(); n; n = n.NextSibling(), ++index) {
            EXPECT_EQ(n.GetAttribute("Title"), std::to_string(index));
        }
        EXPECT_EQ(index, c.kept);
    }
}

// One entry exceeds every per-value limit at once under the default limits. Title, description and
// date are shortened and marked, while the link is left out altogether. Loading the result shows
// that the cuts leave a well-formed document.
TEST(ConvertLimits, OverLongValuesAreCutVisiblyAndTheCopyLoads) {
    const feeds::FeedLimits limits;
    const std::string hugeTitle(11 * 1024 * 1024, 'T');
    // Each of these characters takes three bytes in UTF-8, so the title is 15000 bytes long but
    // 5000 characters. It distinguishes a limit counted in characters from one counted in bytes.
    const std::string longChineseTitle = [] {
        std::string t;
        for (int i = 0; i < 5000; ++i) t += "题";
        return t;
    }();
    const std::string hugeDescription(3 * 1024 * 1024, 'd');
    const std::string hugeLink = "http://e.test/" + std::string(20000, 'x');
    const feeds::ConvertedFeed converted =
        Convert(Rss2("<item><title>" + hugeTitle + "</title><description>" + hugeDescription +
                     "</description>"
                     "<link>" +
                     hugeLink + "</link><pubDate>" + std::string(100000, 'p') +
                     "</pubDate></item>"
                     "<item><title>" +
                     longChineseTitle + "</title></item>"));
    ASSERT_TRUE(converted.ok) << converted.error;
    const dom::Document doc = Load(converted);
    const dom::Node first = doc.DocumentElement().FirstChild();
    const std::string title = first.GetAttribute("Title");
    EXPECT_EQ(title, std::string(limits.maxTitleChars, 'T') + feeds::kCutMark);
    const std::string description = first.FirstChild().Text();
    // The mark comes on top of the limit, so a stored value may be longer than the limit by
    // exactly the mark. Equality holds because the text is ASCII and the cut can fall on any byte.
    EXPECT_EQ(description.size(), limits.maxDescriptionBytes + std::string(feeds::kCutMark).size());
    EXPECT_TRUE(description.ends_with(feeds::kCutMark));
    EXPECT_FALSE(first.HasAttribute("Href")) << "a cut link would lead somewhere else";
    EXPECT_TRUE(first.GetAttribute("Date").ends_with(feeds::kCutMark));
    const std::string second = first.NextSibling().GetAttribute("Title");
    // Three bytes per character: the kept part is maxTitleChars characters, which is three times
    // as many bytes.
    EXPECT_EQ(second, longChineseTitle.substr(0, limits.maxTitleChars * 3) + feeds::kCutMark);
    // About 14 MiB went in. Raising the default limits must keep their sum below this bound.
    EXPECT_LT(converted.document.size(), 2u * 1024 * 1024);
}

TEST(ConvertLimits, MarkupDescriptionsAreCutToo) {
    // An XHTML description whose tags alone outgrow the limit.
    std::string content;
    // One round is 23 bytes of markup around a single letter, so three rounds already exceed the
    // 64 bytes set below. The limit has to apply to the markup as written, not just to its text.
    for (int i = 0; i < 200; ++i) content += "<b class=\"c\">x</b><br/>";
    feeds::FeedLimits limits;
    limits.maxDescriptionBytes = 64;
    const feeds::ConvertedFeed converted = Convert(
        "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><content type=\"xhtml\"><div "
        "xmlns=\"http://www.w3.org/1999/xhtml\">" +
            content + "</div></content></entry></feed>",
        "http://feeds.test/atom", "", limits);
    ASSERT_TRUE(converted.ok) << converted.error;
    const std::string description =
        Load(converted).DocumentElement().FirstChild().FirstChild().Text();
    // Only an upper bound, so the exact place of the cut within the markup is left open.
    EXPECT_LE(description.size(), limits.maxDescriptionBytes + std::string(feeds::kCutMark).size());
    EXPECT_TRUE(description.ends_with(feeds::kCutMark)) << description;
}

// Both functions change the string in place and return whether they cut it. "ab中文" is 2+3+3 bytes;
// a limit of 4 falls inside 中, so the cut moves back to "ab" before the mark is added.
TEST(ConvertLimits, CutsNeverSplitACharacter) {
    std::string text = "ab中文";
    EXPECT_TRUE(feeds::CutToBytes(text, 4));
    EXPECT_EQ(text, std::string("ab") + feeds::kCutMark);
    text = "中文字";
    EXPECT_TRUE(feeds::CutToChars(text, 2));
    EXPECT_EQ(text, std::string("中文") + feeds::kCutMark);
    // Exactly at the limit nothing happens: no mark is added and the result is false.
    text = "中文";
    EXPECT_FALSE(feeds::CutToChars(text, 2));
    EXPECT_EQ(text, "中文");
}

}  // namespace
