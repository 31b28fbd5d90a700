// An Atom entry document (RFC 4287's other kind of document: one entry as
// the root) is read as a feed of that entry; an entry root of another
// namespace is no feed.

#include <gtest/gtest.h>

#include <string>

#include "feeds/ConversionSupport.h"

namespace {

using conversiontest::Convert;

constexpr const char* kEntryDocument =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<entry xmlns=\"http://www.w3.org/2005/Atom\" xml:base=\"http://a.test/posts/\">"
    "<title>独篇</title><link href=\"one\"/><id>tag:a.test,2024:1</id>"
    "<updated>2024-05-01T10:00:00Z</updated><summary>摘要</summary>"
    "<author><name>A</name></author></entry>";

TEST(ConvertAtomEntryDocument, IsAFeedOfItsOneEntry) {
    const feeds::ConvertedFeed converted = Convert(kEntryDocument);
    ASSERT_TRUE(converted.ok) << converted.error;
    EXPECT_EQ(converted.first.title, "独篇");
    EXPECT_EQ(converted.first.href, "http://a.test/posts/one");
    EXPECT_EQ(converted.first.date, "2024-05-01T10:00:00Z");
    EXPECT_EQ(converted.first.description, "摘要");
    const dom::Document tree = conversiontest::Load(converted);
    EXPECT_EQ(tree.GetElementsByTagName("TreeNode").size(), 1u) << converted.document;
    // The entry's own title is not taken for the channel's.
    EXPECT_EQ(tree.DocumentElement().GetAttribute("Title"), "") << converted.document;
}

TEST(ConvertAtomEntryDocument, EntryOfAnotherNamespaceIsNoFeed) {
    for (const char* root : {"<entry><title>x</title></entry>",
                             "<entry xmlns=\"urn:other\"><title>x</title></entry>"}) {
        SCOPED_TRACE(root);
        const feeds::ConvertedFeed converted = Convert(root);
        EXPECT_FALSE(converted.ok);
        EXPECT_EQ(converted.error.rfind("不是订阅源", 0), 0u) << converted.error;
    }
}

}  // namespace
