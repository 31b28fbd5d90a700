// A hand-made document that declares internal entities keeps its references
// through every save the program makes, while everything that reads the
// document sees their text.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/TempDir.h"
#include "treedoc/Dom.h"
#include "treedoc/ProgramDirectory.h"
#include "treedoc/TreeChecker.h"
#include "treedoc/TreeFormat.h"

using testsupport::TempDir;

namespace {

std::string HandMade(const std::string& company) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<!DOCTYPE Tree [\n"
           "  <!ENTITY co \"" +
           company +
           "\">\n"
           "  <!ENTITY sig \"&co;编辑部\">\n"
           "]>\n"
           "<Tree Type=\"fav\">\n"
           "  <TreeNode Title=\"&co;订阅\" Href=\"http://127.0.0.1:9/a\">\n"
           "    <Desc>&sig;的说明 &amp; 注释</Desc>\n"
           "  </TreeNode>\n"
           "  <TreeNode Title=\"普通\"/>\n"
           "</Tree>\n";
}

dom::Node FirstItem(const dom::Document& doc) {
    return doc.GetElementsByTagName(treedoc::kTreeNodeElement).at(0);
}

dom::Document LoadFile(const std::string& path) {
    dom::Document doc = dom::Document::Create();
    EXPECT_TRUE(doc.Load(path)) << doc.GetParseError().reason;
    return doc;
}

class EntityReferences : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.Write("fav.xml", HandMade("公司"));
};

TEST_F(EntityReferences, ReadersSeeTheText) {
    const dom::Document doc = LoadFile(path);
    const dom::Node item = FirstItem(doc);
    EXPECT_EQ(item.GetAttribute("Title"), "公司订阅");
    EXPECT_EQ(treedoc::GetNodeAttribute(item, treedoc::kAttrTitle), "公司订阅");
    EXPECT_EQ(treedoc::GetNodeDescription(item), "公司编辑部的说明 & 注释");
    EXPECT_EQ(item.FirstChild().Text(), "公司编辑部的说明 & 注释");
    // The reference is no child of the Desc a walk could stop at.
    const dom::Node desc = item.FirstChild();
    for (dom::Node n = desc.FirstChild(); n; n = n.NextSibling()) {
        EXPECT_FALSE(n.HasChildNodes()) << n.Name();
        EXPECT_FALSE(n.FirstChild()) << n.Name();
        // Its text is its entity's; the declaration is changed only on disk.
        if (n.Kind() == dom::NodeKind::Other) {
            EXPECT_THROW(n.SetText("x"), dom::DomError);
        }
    }
    EXPECT_EQ(treedoc::GetNodeDescription(item), "公司编辑部的说明 & 注释");
}

TEST_F(EntityReferences, SaveWritesTheReferencesAndTheirDeclarationsBack) {
    dom::Document doc = LoadFile(path);
    // Untouched.
    doc.Save(path);
    std::string saved = dir.Read("fav.xml");
    EXPECT_NE(saved.find("<!ENTITY co \"公司\">"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<!ENTITY sig \"&co;编辑部\">"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Title=\"&co;订阅\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("<Desc>&sig;的说明 &amp; 注释</Desc>"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("公司订阅"), std::string::npos) << saved;

    // Another attribute edited, and the texts written back as they read, as
    // the properties dialog does.
    dom::Node item = FirstItem(doc);
    item.SetAttribute("Href", "http://127.0.0.1:9/b");
    item.SetAttribute("Title", item.GetAttribute("Title"));
    item.FirstChild().SetText(treedoc::GetNodeDescription(item));
    doc.Save(path);
    saved = dir.Read("fav.xml");
    EXPECT_NE(saved.find("Title=\"&co;订阅\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("Href=\"http://127.0.0.1:9/b\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("<Desc>&sig;的说明 &amp; 注释</Desc>"), std::string::npos) << saved;

    // The declaration changed on disk: every use reads the new text.
    std::string edited = saved;
    edited.replace(edited.find("\"公司\""), std::string("\"公司\"").size(), "\"集团\"");
    dir.Write("fav.xml", edited);
    const dom::Document again = LoadFile(path);
    EXPECT_EQ(FirstItem(again).GetAttribute("Title"), "集团订阅");
    EXPECT_EQ(treedoc::GetNodeDescription(FirstItem(again)), "集团编辑部的说明 & 注释");
}

TEST_F(EntityReferences, NewTextReplacesTheReferenceWithWhatWasTyped) {
    dom::Document doc = LoadFile(path);
    dom::Node item = FirstItem(doc);
    item.SetAttribute("Title", "新标题");
    // Typed text that looks like a reference is text.
    item.FirstChild().SetText("&co; 是这样写的");
    doc.Save(path);
    const std::string saved = dir.Read("fav.xml");
    EXPECT_NE(saved.find("Title=\"新标题\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("<Desc>&amp;co; 是这样写的</Desc>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<!ENTITY co \"公司\">"), std::string::npos) << saved;
    const dom::Document again = LoadFile(path);
    EXPECT_EQ(treedoc::GetNodeDescription(FirstItem(again)), "&co; 是这样写的");
}

TEST_F(EntityReferences, ReadersInADocumentWithoutTheDeclarationGetText) {
    // What a copy into another document does: it reads, then writes text.
    const dom::Document source = LoadFile(path);
    dom::Document target = dom::Document::Create();
    ASSERT_TRUE(target.LoadXml("<Tree Type=\"fav\"/>"));
    const dom::Node from = FirstItem(source);
    dom::Node copy = target.CreateElement(treedoc::kTreeNodeElement);
    for (const std::string& name : from.AttributeNames()) {
        copy.SetAttribute(name, from.GetAttribute(name));
    }
    target.DocumentElement().AppendChild(copy);
    EXPECT_THROW(target.DocumentElement().AppendChild(from), dom::DomError);
    const std::string saved = target.Serialize();
    EXPECT_NE(saved.find("Title=\"公司订阅\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find('&'), std::string::npos) << saved;
}

TEST_F(EntityReferences, CheckModeListsTheText) {
    const std::string old = treedoc::ProgramDirectory();
    treedoc::SetProgramDirectory(dir.Path());
    const std::string index = dir.Write("index.xml", HandMade("公司"));
    std::ostringstream out;
    treedoc::PrintCheckReport(treedoc::CheckTree(index), out);
    treedoc::SetProgramDirectory(old);
    EXPECT_NE(out.str().find("\t公司订阅\t"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("&co;"), std::string::npos) << out.str();
}

// Every reading expands the references again; the bounds of the load keep
// that within what the document was allowed to expand to.
TEST(EntityReferenceReads, StayWithinTheDocumentsBound) {
    const std::string entity(64 * 1024, 'x');
    std::string items;
    for (int i = 0; i < 63; ++i) items += "<TreeNode Title=\"&big;\"><Desc>&big;</Desc></TreeNode>";
    dom::Document doc = dom::Document::Create();
    // 63 references of 64 KiB in attributes alone pass; with as many in the
    // descriptions the document is past its 4 MiB.
    ASSERT_FALSE(doc.LoadXml("<!DOCTYPE Tree [<!ENTITY big \"" + entity + "\">]><Tree>" + items +
                             "</Tree>"));
    EXPECT_EQ(doc.GetParseError().code, dom::kLoadErrorEntities);

    items.clear();
    for (int i = 0; i < 63; ++i) items += "<TreeNode Title=\"&big;\"/>";
    ASSERT_TRUE(
        doc.LoadXml("<!DOCTYPE Tree [<!ENTITY big \"" + entity + "\">]><Tree>" + items + "</Tree>"))
        << doc.GetParseError().reason;
    size_t read = 0;
    for (const dom::Node& item : doc.GetElementsByTagName(treedoc::kTreeNodeElement)) {
        read += item.GetAttribute("Title").size();
    }
    EXPECT_EQ(read, 63u * entity.size());
    EXPECT_NE(doc.Serialize().find("Title=\"&big;\""), std::string::npos);
}

}  // namespace
