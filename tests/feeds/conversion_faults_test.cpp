// Feeds as servers really send them: every encoding label and non-label the
// web uses, and the faults peers forgive, one small fixture per fault class
// (tests/fixtures/feeds). Each must convert to what its author meant.

#include <gtest/gtest.h>

#include <string>

#include "feeds/ConversionSupport.h"
#include "feeds/FeedErrorTexts.h"
#include "feeds/FeedXmlReader.h"
#include "support/TempDir.h"

namespace {

using conversiontest::Convert;
using conversiontest::Load;

std::string Fixture(const std::string& name) {
    return testsupport::ReadFile(std::string(VANTIRO_TEST_FIXTURES) + "/feeds/" + name);
}

struct FixtureCase {
    const char* file;
    const char* contentType;
    const char* firstTitle;
    bool repaired;
};

void ExpectFirstTitles(const FixtureCase* begin, const FixtureCase* end) {
    for (const FixtureCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(std::string(c->file) + " served as " + c->contentType);
        const std::string bytes = Fixture(c->file);
        ASSERT_FALSE(bytes.empty());
        const feeds::ConvertedFeed converted =
            Convert(bytes, "http://feeds.test/rss", c->contentType);
        ASSERT_TRUE(converted.ok) << converted.error;
        EXPECT_EQ(converted.first.title, c->firstTitle);
        EXPECT_EQ(converted.repaired, c->repaired);
        const dom::Document doc = Load(converted);
        EXPECT_EQ(doc.DocumentElement().GetAttribute("Repaired"), c->repaired ? "1" : "");
        // The copy is always UTF-8, whatever the feed came in.
        EXPECT_EQ(converted.document.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);
    }
}

TEST(ConvertEncodings, ReadAsBrowsersReadThem) {
    const FixtureCase cases[] = {
        {"encoding/gbk-undeclared.xml", "application/rss+xml; charset=GBK", "中文标题：订阅源测试",
         false},
        {"encoding/gbk-undeclared.xml", "text/xml; charset=\"gb2312\"", "中文标题：订阅源测试",
         false},
        {"encoding/big5-undeclared.xml", "text/xml;charset=big5", "繁體中文標題", false},
        {"encoding/latin1-undeclared.xml", "text/xml; charset=ISO-8859-1", "Café crème brûlée",
         false},
        {"encoding/latin1-undeclared.xml", "", "Café crème brûlée", false},
        {"encoding/cp1252-under-iso-8859-1.xml", "", "It’s “quoted” – €5", false},
        {"encoding/utf8-under-iso-8859-1.xml", "", "Grüße aus Köln", false},
        {"encoding/utf8-under-iso-8859-1.xml", "text/xml; charset=iso-8859-1", "Grüße aus Köln",
         false},
        {"encoding/gbk-chars-under-gb2312.xml", "", "朱镕基与王堃", false},
        {"encoding/utf16le-bom.xml", "text/xml; charset=utf-8", "UTF-16 标题", false},
        {"encoding/utf8-bom.xml", "text/xml; charset=gbk", "带 BOM 的标题", false},
        {"encoding/shift-jis-declared.xml", "", "日本語のタイトル", false},
        {"encoding/utf16-label-on-utf8.xml", "", "标签写错了", false},
        {"encoding/windows-1251-declared.xml", "text/xml; charset=utf-8", "Привет, мир", false},
        {"encoding/iso-2022-jp-declared.xml", "", "日本語のニュース", false},
        // A UTF-8 label on GBK bytes (a server's template, a database's text):
        // the bytes are no UTF-8 at all, so the detector decides, and the
        // copy says it was mended.
        {"encoding/gbk-under-utf8-label.xml", "",
         "国务院新闻办公室今天上午举行发布会，介绍国民经济运行情况", true},
        // A stray windows-1252 byte in UTF-8: read as the character it was,
        // and the copy says it was mended.
        {"encoding/cp1252-stray-in-utf8.xml", "", "Don’t panic — 别慌", true},
        {"encoding/euc-kr-declared.xml", "", "오늘의 주요 뉴스", false},
        // EUC-JP bytes under a Shift_JIS label, which cannot read them: the
        // detector's encoding reads them all, and the copy says it was mended.
        {"encoding/eucjp-under-shift-jis-label.xml", "text/xml; charset=Shift_JIS",
         "東京都は今日、新しい交通計画を発表しました", true},
    };
    ExpectFirstTitles(std::begin(cases), std::end(cases));
}

TEST(ConvertEncodings, DeclarationWinsOverTheHttpCharset) {
    // Both name a real encoding: the document's own declaration is read first.
    const feeds::ConvertedFeed converted =
        Convert(Fixture("encoding/windows-1251-declared.xml"), "http://feeds.test/rss",
                "text/xml; charset=koi8-r");
    ASSERT_TRUE(converted.ok) << converted.error;
    EXPECT_EQ(converted.first.title, "Привет, мир");
}

TEST(ConvertEncodings, UndeclaredLegacyBytesAreDetected) {
    // No label in the document and none from the server: the detector decides.
    const FixtureCase cases[] = {
        {"encoding/gbk-undeclared.xml", "", "中文标题：订阅源测试", false},
        {"encoding/big5-undeclared.xml", "", "繁體中文標題", false},
        {"encoding/gbk-undeclared.xml", "text/xml", "中文标题：订阅源测试", false},
    };
    ExpectFirstTitles(std::begin(cases), std::end(cases));
}

TEST(ConvertRepair, BrokenFeedsReadAsPeersReadThem) {
    const FixtureCase cases[] = {
        {"repair/blank-line-before-declaration.xml", "", "blank first", true},
        {"repair/php-warning-before-declaration.xml", "text/html", "after the warning", true},
        {"repair/junk-after-root.xml", "", "junk after", true},
        {"repair/html-entities.xml", "", "Café\u00a0&\u00a0Bar — © 2024", true},
        {"repair/raw-ampersand.xml", "", "Tom & Jerry", true},
        {"repair/control-characters.xml", "", "formfeed and bell", true},
        {"repair/unescaped-br.xml", "", "line oneline two", true},
        {"repair/unclosed-tag.xml", "", "first", true},
        {"repair/declared-entities.xml", "", "Example News: &lol; &secret;", true},
        // Not broken at all: the DTD is never read, its entities come from HTML.
        {"repair/netscape-doctype.xml", "", "Und tschüss.", false},
    };
    ExpectFirstTitles(std::begin(cases), std::end(cases));
}

TEST(ConvertRepair, RepairedFeedsKeepTheirEntriesAndLinks) {
    struct Case {
        const char* file;
        std::string expected;
    } const cases[] = {
        {"repair/raw-ampersand.xml", "TreeNode[Title=Tom & Jerry Href=http://e.test/?a=1&b=2]\n"},
        {"repair/unescaped-br.xml",
         "TreeNode[Title=line oneline two Href=http://e.test/1]\nTreeNode[Title=next]\n"},
        {"repair/unclosed-tag.xml",
         "TreeNode[Title=first Href=http://e.test/1]\nTreeNode[Title=secondhttp://e.test/2]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const feeds::ConvertedFeed converted = Convert(Fixture(c.file));
        ASSERT_TRUE(converted.ok) << converted.error;
        EXPECT_EQ(conversiontest::Describe(Load(converted)), c.expected);
    }
}

TEST(ConvertRepair, EntityDeclarationsAreBoundedAndNothingExternalIsRead) {
    // A billion laughs: every level refers to the one before.
    std::string doctype = "<!DOCTYPE rss [<!ENTITY l0 \"ha\">";
    for (int i = 1; i < 10; ++i) {
        doctype += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) doctype += "&l" + std::to_string(i - 1) + ";";
        doctype += "\">";
    }
    doctype +=
        "<!ENTITY ext SYSTEM \"file:///etc/hostname\"><!ENTITY % p SYSTEM "
        "\"http://127.0.0.1:1/x.dtd\"> %p;]>";
    const feeds::ConvertedFeed converted =
        Convert(doctype + "<rss><channel><item><title>&l9;&ext;</title></item></channel></rss>");
    ASSERT_TRUE(converted.ok) << converted.error;
    EXPECT_EQ(converted.first.title, "&l9;&ext;");
    EXPECT_LT(converted.document.size(), 1000u);
}

struct ErrorCase {
    const char* what;
    std::string bytes;
    std::string reasonStart;
    int line;
};

TEST(ConvertRepair, UnreadableFeedsNameTheFatalError) {
    const ErrorCase cases[] = {
        {"binary junk", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "不是 XML 文档", 1},
        {"an HTML error page with no markup we can use", "502 Bad Gateway\n\nnginx",
         "不是 XML 文档", 1},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        const feeds::ConvertedFeed converted = Convert(c.bytes);
        ASSERT_FALSE(converted.ok);
        EXPECT_EQ(converted.error.rfind(c.reasonStart, 0), 0u) << converted.error;
        EXPECT_EQ(converted.errorLine, c.line);
        EXPECT_NE(converted.errorCode, 0u);
    }
}

TEST(ConvertRepair, TheReasonNamesTheFatalErrorNotAnEarlierHarmlessOne) {
    // An undeclared prefix on line 2 is harmless; the unclosed title on
    // line 3 is what stops a strict reading.
    const std::string feed =
        "<rss version=\"2.0\"><channel>\n<dc:creator>x</dc:creator>\n"
        "<item><title>t</item></channel></rss>";
    feeds::FeedContent content;
    const feeds::XmlReadResult strict =
        feeds::ReadXmlFeed(feed, "http://feeds.test/rss", false, feeds::FeedLimits{}, content);
    EXPECT_EQ(strict.outcome, feeds::XmlReadOutcome::Failed);
    EXPECT_EQ(strict.error.line, 3);
    const std::string reason = feeds::ReasonForXmlError(strict.error);
    EXPECT_EQ(reason.rfind("结束标签与开始标签 <title> 不匹配", 0), 0u) << reason;
    // Peers read it anyway, and so do we.
    const feeds::ConvertedFeed converted = Convert(feed);
    ASSERT_TRUE(converted.ok) << converted.error;
    EXPECT_TRUE(converted.repaired);
    EXPECT_EQ(converted.first.title, "t");
}

}  // namespace
