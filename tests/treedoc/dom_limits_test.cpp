// The bounds every parse is held to: internal entities load when each stays
// small, shallow and free of cycles and all references together stay small;
// everything else about entities is refused with its reason; and one text may
// not pass 10 MB, in a local document as from the network.

#include <gtest/gtest.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <functional>
#include <string>

#include "support/TempDir.h"
#include "treedoc/Dom.h"
#include "treedoc/TreeFormat.h"

using testsupport::TempDir;

namespace {

// Neither argument is escaped: the declarations go raw into the DTD's internal subset and the
// items raw between the root's tags, so a case can pass references, CDATA or nested markup as it
// would stand in a file.
std::string Doc(const std::string& declarations, const std::string& items) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><!DOCTYPE Tree [" + declarations +
           "]><Tree Type=\"fav\">" + items + "</Tree>";
}

// Walks the root's direct children in document order and keeps the items among them; an item
// nested in another is not returned, unlike with GetElementsByTagName. Text, comments and other
// elements are skipped.
std::vector<dom::Node> Items(const dom::Document& doc) {
    std::vector<dom::Node> items;
    for (dom::Node n = doc.DocumentElement().FirstChild(); n; n = n.NextSibling()) {
        if (n.IsElement() && n.Name() == treedoc::kTreeNodeElement) items.push_back(n);
    }
    return items;
}

// One of its entities holds an item, so every reference of it is replaced
// (a document of text entities keeps them: dom_entity_references_test).
TEST(DomEntities, HandMadeDocumentLoadsWithEveryReferenceReplaced) {
    dom::Document doc = dom::Document::Create();
    ASSERT_TRUE(doc.Load(VANTIRO_TEST_FIXTURES "/treedoc/entities.xml"))
        << doc.GetParseError().reason;
    std::vector<dom::Node> items = Items(doc);
    // Items looks at direct children of the root, so the count is 3 only if the item held in an
    // entity has been put into the tree there. It is an ASSERT because the indexing below relies
    // on it.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].GetAttribute("Title"), "本地测试站 \xE2\x80\x94 首页");
    EXPECT_EQ(items[0].GetAttribute("Href"), "http://127.0.0.1:9/");
    EXPECT_EQ(treedoc::GetNodeDescription(items[0]), "本地测试站 的首页，R&D 部门");
    EXPECT_EQ(items[1].GetAttribute("Title"), "本地测试站 \xE2\x80\x94 博客");
    EXPECT_EQ(items[1].GetAttribute("Href"), "http://127.0.0.1:9/blog?a=1&b=2");
    // An entity holding an item gives a real item, not a reference to one.
    EXPECT_EQ(items[2].GetAttribute("Title"), "本地测试站 \xE2\x80\x94 附录");
    EXPECT_EQ(items[2].GetAttribute("Href"), "http://127.0.0.1:9/extra");

    // Edited and saved, it loads again with the same texts.
    TempDir dir;
    // A Node is a handle on the document's own node, so the change made through the vector is what
    // doc.Save writes next.
    items[1].SetAttribute("Title", "改过");
    doc.Save(dir.File("saved.xml"));
    dom::Document again = dom::Document::Create();
    ASSERT_TRUE(again.Load(dir.File("saved.xml"))) << again.GetParseError().reason;
    const std::vector<dom::Node> reloaded = Items(again);
    // The item that came from an entity must still be counted after the save, whichever way it was
    // written out.
    ASSERT_EQ(reloaded.size(), 3u);
    EXPECT_EQ(reloaded[0].GetAttribute("Title"), "本地测试站 \xE2\x80\x94 首页");
    EXPECT_EQ(reloaded[1].GetAttribute("Title"), "改过");
    EXPECT_EQ(treedoc::GetNodeDescription(reloaded[0]), "本地测试站 的首页，R&D 部门");
}

// Plain concatenation without a separator; n of 0 or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// A chain e1 = &e0; x10, e2 = &e1; x10, ... ending in `last`.
std::string Chain(int levels, int fanOut, const std::string& seed) {
    // e0 is the seed itself, so the entity at level n expands to the seed's size times fanOut to
    // the power n. Chain(3, 4, "ab") makes e3 expand to 2 * 4 * 4 * 4 = 128 bytes.
    std::string decls = "<!ENTITY e0 \"" + seed + "\">";
    // Runs up to and including `levels`, which gives levels + 1 entities in all; the cases refer
    // to the topmost one, such as &e3; for Chain(3, ...).
    for (int i = 1; i <= levels; ++i) {
        // Each level refers just to the one below it, so the declarations grow by a fixed amount
        // per level while the expansion multiplies. With fanOut 1 only the depth grows, and the
        // text stays the size of the seed.
        decls += "<!ENTITY e" + std::to_string(i) + " \"" +
                 Repeat("&e" + std::to_string(i - 1) + ";", fanOut) + "\">";
    }
    return decls;
}

// One whole document and the outcome expected of it. `name` also becomes the test's name, so it
// must be unique in the list and made of letters and digits. `reasonPart` is looked at only when
// `loads` is false, so cases that load pass an empty one.
struct EntityCase {
    const char* name;
    std::string text;
    bool loads;
    const char* reasonPart;  // of the refusal
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter. Without
// it a failure would dump the members' bytes instead of naming the case.
void PrintTo(const EntityCase& c, std::ostream* os) { *os << c.name; }

class EntityBounds : public ::testing::TestWithParam<EntityCase> {};

// Each case goes through a real file first. A refusal is checked by code and by wording, since the
// entity bounds share one code and only the reason tells which of them was hit.
TEST_P(EntityBounds, LoadOrRefuseWithTheReason) {
    const EntityCase& c = GetParam();
    TempDir dir;
    dom::Document doc = dom::Document::Create();
    const bool loaded = doc.Load(dir.Write("doc.xml", c.text));
    EXPECT_EQ(loaded, c.loads) << doc.GetParseError().reason;
    if (!c.loads) {
        EXPECT_EQ(doc.GetParseError().code, dom::kLoadErrorEntities) << doc.GetParseError().reason;
        EXPECT_NE(doc.GetParseError().reason.find(c.reasonPart), std::string::npos)
            << doc.GetParseError().reason;
        // A refused document has no root, so a caller can't go on with a half-read tree.
        EXPECT_FALSE(doc.DocumentElement());
        // With no tree there is nothing to save and compare; the rest is for the cases that load.
        return;
    }
    // What loads keeps its references when saved, and reads the same again.
    const std::string saved = doc.Serialize();
    dom::Document again = dom::Document::Create();
    ASSERT_TRUE(again.LoadXml(saved)) << again.GetParseError().reason;
    const std::vector<dom::Node> before = Items(doc), after = Items(again);
    // Checked before the loop, which indexes `after` by the size of `before`.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].GetAttribute("Title"), before[i].GetAttribute("Title"));
        EXPECT_EQ(treedoc::GetNodeDescription(after[i]), treedoc::GetNodeDescription(before[i]));
    }
    // Counts ampersands over the whole text, declarations included. NestedWithinBounds has 3
    // levels of 4 references and one in the Title, so 13 must come back; an expanded Title would
    // leave 12. This works because the cases that load hold no other ampersands.
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '&'),
              std::count(c.text.begin(), c.text.end(), '&'))
        << "references were written out expanded";
}

// Used just to build the file URL in the ExternalEntity case; the test itself does not open the
// path.
const std::string kSecretPath = "/etc/hostname";

// The sizes are picked so that a given bound is the one that answers. Chain(3, 10, "ab") gives
// 2000 bytes from a document of a few hundred; Chain(2, 200, "xx") gives 80000 from one reference;
// Chain(12, 1, "x") gives a single byte, so only its depth can refuse it. The QuadraticBlowUp
// cases have no nesting at all: 100 references of 60000 bytes make 6000000 together.
INSTANTIATE_TEST_SUITE_P(
    Cases, EntityBounds,
    ::testing::Values(
        EntityCase{"NestedWithinBounds", Doc(Chain(3, 4, "ab"), "<TreeNode Title=\"&e3;\"/>"), true,
                   ""},
        EntityCase{"FarLargerThanTheDocument",
                   Doc(Chain(3, 10, "ab"), "<TreeNode Title=\"&e3;\"/>"), false,
                   "far more text than the document"},
        EntityCase{"DeclaredButUnused", Doc("<!ENTITY a \"x\">", "<TreeNode/>"), true, ""},
        EntityCase{"ManySmallReferences",
                   Doc("<!ENTITY s \"站\">", Repeat("<TreeNode Title=\"&s;&s;\"/>", 5000)), true,
                   ""},
        EntityCase{"BillionLaughs", Doc(Chain(9, 10, "lol"), "<TreeNode Title=\"&e9;\"/>"), false,
                   "expands to more than"},
        EntityCase{"OneEntityTooLong",
                   Doc("<!ENTITY big \"" + std::string(70000, 'x') + "\">", "<TreeNode/>"), false,
                   "longer than"},
        EntityCase{"ExpandsTooFarInAnAttribute",
                   Doc(Chain(2, 200, "xx"), "<TreeNode Title=\"&e2;\"/>"), false,
                   "expands to more than"},
        EntityCase{"NestsTooDeep", Doc(Chain(12, 1, "x"), "<TreeNode Title=\"&e12;\"/>"), false,
                   "nest deeper"},
        EntityCase{"RefersToItself",
                   Doc("<!ENTITY a \"1&b;\"><!ENTITY b \"2&a;\">", "<TreeNode Title=\"&a;\"/>"),
                   false, "refers to itself"},
        EntityCase{"QuadraticBlowUp",
                   Doc("<!ENTITY q \"" + std::string(60000, 'q') + "\">",
                       Repeat("<TreeNode Title=\"&q;\"/>", 100)),
                   false, "in this document"},
        EntityCase{"QuadraticBlowUpInText",
                   Doc("<!ENTITY q \"" + std::string(60000, 'q') + "\">",
                       "<TreeNode><Desc>" + Repeat("&q;", 100) + "</Desc></TreeNode>"),
                   false, "in this document"},
        EntityCase{
            "ExternalEntity",
            Doc("<!ENTITY x SYSTEM \"file://" + kSecretPath + "\">", "<TreeNode Title=\"&x;\"/>"),
            false, "external entities"},
        EntityCase{
            "UnparsedEntity",
            Doc("<!NOTATION n SYSTEM \"n\"><!ENTITY u SYSTEM \"u.bin\" NDATA n>", "<TreeNode/>"),
            false, "external entities"},
        EntityCase{"InternalParameterEntity",
                   Doc("<!ENTITY % p \"<!ENTITY a 'x'>\"> %p;", "<TreeNode Title=\"&a;\"/>"), false,
                   "parameter entities"},
        EntityCase{"TooManyDeclarations",
                   Doc(
                       [] {
                           // Declares n0 to n1000, which is 1001 entities and one more than
                           // allowed. None is referenced, so the number of declarations alone must
                           // cause the refusal.
                           std::string d;
                           for (int i = 0; i < 1001; ++i)
                               d += "<!ENTITY n" + std::to_string(i) + " \"x\">";
                           return d;
                       }(),
                       "<TreeNode/>"),
                   false, "more than 1000 entities"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// One text node: at most 10 000 000 bytes, however the text is written.

struct TextCase {
    const char* name;
    // A function rather than a string: the text, up to 15 MB here, is built when its case runs and
    // not held for every case from registration on.
    std::function<std::string()> items;
    bool loads;
    uint32_t code = dom::kLoadErrorTooLarge;  // of the refusal
    // The bound as it appears in the message. It repeats the value of kLimit as text, so the two
    // must be changed together.
    const char* reasonPart = "10000000";
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TextBound : public ::testing::TestWithParam<TextCase> {};

// Counted in bytes. The cases fill it with ASCII letters, where bytes and characters are the same
// number.
constexpr size_t kLimit = 10000000;

TEST_P(TextBound, HoldsInALocalDocument) {
    const TextCase& c = GetParam();
    TempDir dir;
    const std::string path =
        dir.Write("big.xml", "<?xml version=\"1.0\"?><Tree Type=\"fav\">" + c.items() + "</Tree>");
    dom::Document doc = dom::Document::Create();
    const bool loaded = doc.Load(path);
    // For a text within the bound, loading is all that is checked here; the content of long texts
    // is compared in DomLargeDocument.
    EXPECT_EQ(loaded, c.loads) << doc.GetParseError().reason;
    if (!c.loads) {
        EXPECT_EQ(doc.GetParseError().code, c.code) << doc.GetParseError().reason;
        EXPECT_NE(doc.GetParseError().reason.find(c.reasonPart), std::string::npos)
            << doc.GetParseError().reason;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextBound,
    ::testing::Values(
        TextCase{
            "DescriptionAtTheLimit",
            [] { return "<TreeNode><Desc>" + std::string(kLimit, 'd') + "</Desc></TreeNode>"; },
            true},
        TextCase{
            "DescriptionOverTheLimit",
            [] { return "<TreeNode><Desc>" + std::string(kLimit + 1, 'd') + "</Desc></TreeNode>"; },
            false},
        TextCase{"CDataOverTheLimit",
                 [] {
                     // This one is stopped by libxml2's own parser, not by the check behind
                     // kLoadErrorTooLarge, hence the different code and wording. Parse errors are
                     // reported as kLoadErrorParse plus libxml2's error number.
                     return "<TreeNode><Desc><![CDATA[" + std::string(kLimit + 1, 'c') +
                            "]]></Desc></TreeNode>";
                 },
                 false, dom::kLoadErrorParse + XML_ERR_CDATA_NOT_FINISHED, "too big"},
        TextCase{"TextAndCDataTogetherOverTheLimit",
                 [] {
                     // 5000001 bytes of text and 5000000 of CDATA are each well within the bound
                     // but make 10000001 together, one too many. The bound must therefore be
                     // applied to the joined text.
                     return "<TreeNode><Desc>" + std::string(kLimit / 2 + 1, 't') + "<![CDATA[" +
                            std::string(kLimit / 2, 'c') + "]]></Desc></TreeNode>";
                 },
                 false},
        TextCase{"TwoTextsPartedByAComment",
                 [] {
                     // Again 5000001 bytes on each side, 10000002 in all, but the comment between
                     // them keeps them two separate texts, and each passes by itself.
                     return "<TreeNode><Desc>" + std::string(kLimit / 2 + 1, 'a') + "<!-- -->" +
                            std::string(kLimit / 2 + 1, 'b') + "</Desc></TreeNode>";
                 },
                 true},
        TextCase{"ManyItemsEachUnderTheLimit",
                 [] {
                     // Three texts of 5000000 bytes make 15000000 in one document, which shows
                     // that the bound is for a single text and not for the sum.
                     std::string items;
                     for (int i = 0; i < 3; ++i) {
                         items += "<TreeNode><Desc>" + std::string(kLimit / 2, 'x') +
                                  "</Desc></TreeNode>";
                     }
                     return items;
                 },
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Past 64 MiB a document reaches the parser piece by piece instead of as a
// copy; it reads the same and keeps the same bound.
TEST(DomLargeDocument, PastSixtyFourMebibytesLoadsTheSameAndKeepsTheTextBound) {
    // Eight descriptions of 9000000 bytes make 72000000, past the 67108864 of 64 MiB, while each
    // stays under the bound for one text.
    TempDir dir;
    std::string items;
    for (int i = 0; i < 8; ++i) {
        items += "<TreeNode Title=\"第" + std::to_string(i) + "项\"><Desc>" +
                 std::string(9000000, static_cast<char>('a' + i)) + "</Desc></TreeNode>";
    }
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree Type=\"fav\">";
    const std::string path = dir.Write("large.xml", head + items + "</Tree>");
    dom::Document doc = dom::Document::Create();
    ASSERT_TRUE(doc.Load(path)) << doc.GetParseError().reason;
    const std::vector<dom::Node> loaded = Items(doc);
    ASSERT_EQ(loaded.size(), 8u);
    EXPECT_EQ(loaded[7].GetAttribute("Title"), "第7项");
    // The seventh index has the letter 'a' + 7, 'h'. Its text starts a little after byte 63000000
    // and ends past 72000000, so the 64 MiB mark lies inside it; comparing it whole would show
    // bytes lost or doubled there.
    EXPECT_EQ(treedoc::GetNodeDescription(loaded[7]), std::string(9000000, 'h'));
    EXPECT_EQ(doc.Url(), "file://" + path);

    // The same eight items, which have just loaded, followed by one text of kLimit + 1 bytes: the
    // last description is the only reason left to refuse it.
    const std::string tooLong =
        dir.Write("too-long.xml", head + items + "<TreeNode><Desc>" + std::string(kLimit + 1, 'z') +
                                      "</Desc></TreeNode></Tree>");
    dom::Document refused = dom::Document::Create();
    ASSERT_FALSE(refused.Load(tooLong));
    EXPECT_EQ(refused.GetParseError().code, dom::kLoadErrorTooLarge);
}

}  // namespace
