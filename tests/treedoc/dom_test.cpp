// The DOM service: loading, saving, ownership, and the parse error.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "support/TempDir.h"
#include "treedoc/Dom.h"
#include "treedoc/TreeFormat.h"

using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

// Uses EXPECT because a GoogleTest ASSERT can't be used in a function that returns a value. If the
// text does not load, the test is marked failed but the caller still gets the document and goes
// on.
dom::Document Parse(const std::string& text) {
    dom::Document doc = dom::Document::Create();
    EXPECT_TRUE(doc.LoadXml(text)) << doc.GetParseError().reason;
    return doc;
}

}  // namespace

TEST(DomDocument, LocalFileUrlIsFileSchemeAndAbsolutePathWithSpacesAndChinese) {
    TempDir dir;
    const std::string path =
        dir.Write("我的 文档/树 文件.xml", "<Tree><TreeNode Title=\"甲\"/></Tree>");
    dom::Document doc = dom::Document::Create();
    ASSERT_TRUE(doc.Load(path));
    // The path is put behind the scheme as it is: neither the blanks nor the Chinese characters
    // are percent-encoded. Code that compares or shows this URL can rely on that form.
    EXPECT_EQ(doc.Url(), "file://" + path);

    // The URL the document reports is a location Save and Load accept again.
    doc.DocumentElement().FirstChild().SetAttribute("Title", "乙");
    doc.Save(doc.Url());
    dom::Document again = dom::Document::Create();
    ASSERT_TRUE(again.Load(doc.Url()));
    EXPECT_EQ(again.DocumentElement().FirstChild().GetAttribute("Title"), "乙");
}

TEST(DomDocument, RelativePathLoadsAgainstWorkingDirectory) {
    TempDir dir;
    dir.Write("index.xml", "<Tree/>");
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    dom::Document doc = dom::Document::Create();
    // The result is kept and checked later, because the working directory belongs to the whole
    // process. An ASSERT here would leave the test with the directory still changed for the tests
    // after it.
    const bool ok = doc.Load("index.xml");
    ASSERT_EQ(chdir(old), 0);
    ASSERT_TRUE(ok);
    // Read after the old directory is back, so the absolute path must come from the time of the
    // load and not be worked out when asked for.
    EXPECT_EQ(doc.Url(), "file://" + dir.File("index.xml"));
}

TEST(DomDocument, SaveKeepsTheDeclaredEncoding) {
    TempDir dir;
    // "新闻" in GBK is C2 D0 CE C5.
    const std::string gbk = "<?xml version=\"1.0\" encoding=\"GBK\"?><Tree><TreeNode Title=\"\xD0\xC2\xCE\xC5\"/></Tree>";
    const std::string path = dir.Write("index.xml", gbk);
    dom::Document doc = dom::Document::Create();
    ASSERT_TRUE(doc.Load(path));
    // Inside the DOM, strings are UTF-8 whatever the file's encoding is; the conversion happens on
    // load and again on save.
    EXPECT_EQ(doc.DocumentElement().FirstChild().GetAttribute("Title"), "新闻");
    doc.Save(path);
    const std::string saved = ReadFile(path);
    EXPECT_NE(saved.find("encoding=\"GBK\""), std::string::npos) << saved;
    // The file is searched for the same four bytes that were written into it, and below for the
    // UTF-8 form, which must be absent. The declaration alone would not prove that the content
    // matches it.
    EXPECT_NE(saved.find("\xD0\xC2\xCE\xC5"), std::string::npos) << "title no longer in GBK";
    EXPECT_EQ(saved.find("新闻"), std::string::npos) << "title was written as UTF-8";
}

TEST(DomDocument, AnEncodingNoParserCouldReadBackIsSavedAsUtf8) {
    TempDir dir;
    // UTF-7 would write its own declaration as "+ADw?xml ...".
    const std::string path = dir.Write(
        "index.xml",
        "<?xml version=\"1.0\" encoding=\"utf-7\"?><Tree><TreeNode Title=\"+ZbCV+w-\"/></Tree>");
    dom::Document doc = dom::Document::Create();
    ASSERT_TRUE(doc.Load(path)) << doc.GetParseError().reason;
    // Loading does understand the encoding. This has to hold first, or the comparison after the
    // save would say nothing about saving.
    ASSERT_EQ(doc.DocumentElement().FirstChild().GetAttribute("Title"), "新闻");
    doc.Save(path);
    const std::string saved = ReadFile(path);
    // rfind with position 0 can match only at the start, so this means "begins with": the
    // declaration must be the very first bytes and name the encoding now used.
    EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << saved;
    dom::Document again = dom::Document::Create();
    ASSERT_TRUE(again.Load(path)) << again.GetParseError().reason;
    EXPECT_EQ(again.DocumentElement().FirstChild().GetAttribute("Title"), "新闻");
}

TEST(DomDocument, TemplateTextSavesWithDeclarationAndStylesheet) {
    TempDir dir;
    // The template is parsed and saved unedited, so what the file holds is what the serializer
    // makes of the declaration, the stylesheet instruction and the item.
    dom::Document doc = Parse(treedoc::kFavouritesTemplate);
    doc.Save(dir.File("a.xml"));
    const std::string saved = dir.Read("a.xml");
    EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << saved;
    EXPECT_NE(saved.find("<?xml-stylesheet type=\"text/xsl\" href=\"fav.xsl\" ?>"),
              std::string::npos) << saved;
    EXPECT_NE(saved.find("<TreeNode Title=\"新建收藏夹\"/>"), std::string::npos) << saved;
}

TEST(DomDocument, TextAndAttributesAreStoredLiterally) {
    TempDir dir;
    dom::Document doc = Parse("<Tree><TreeNode/></Tree>");
    dom::Node node = doc.DocumentElement().FirstChild();
    // The value ends in the five characters "&amp;", which are text and not markup. Saved, they
    // have to be escaped once more as "&amp;amp;"; if they were taken as a reference, the value
    // would come back ending in a bare "&".
    node.SetAttribute("Href", "http://x/?a=1&b=2&amp;");
    dom::Node desc = doc.CreateElement("Desc");
    // The same for element text: "<b>" must not turn into an element, nor "&lt;" into "<".
    desc.SetText("<b>bold</b> & \"quoted\" &lt;");
    node.AppendChild(desc);
    doc.Save(dir.File("t.xml"));

    dom::Document again = dom::Document::Create();
    ASSERT_TRUE(again.Load(dir.File("t.xml")));
    dom::Node n = again.DocumentElement().FirstChild();
    EXPECT_EQ(n.GetAttribute("Href"), "http://x/?a=1&b=2&amp;");
    EXPECT_EQ(treedoc::GetNodeDescription(n), "<b>bold</b> & \"quoted\" &lt;");
}

TEST(DomDocument, AttributesKeepInsertionOrderAndReplaceInPlace) {
    dom::Document doc = Parse("<Tree><TreeNode/></Tree>");
    dom::Node node = doc.DocumentElement().FirstChild();
    node.SetAttribute("Title", "a");
    node.SetAttribute("Href", "b");
    node.SetAttribute("Rss", "c");
    // Setting an existing attribute changes its value where it stands. Href stays second; removing
    // and adding it again would give Title, Rss, Href.
    node.SetAttribute("Href", "B");
    EXPECT_EQ(node.AttributeNames(), (std::vector<std::string>{"Title", "Href", "Rss"}));
    EXPECT_EQ(node.GetAttribute("Href"), "B");
    node.RemoveAttribute("Href");
    // Removing an attribute that is not there does nothing and does not throw, so callers need no
    // HasAttribute before it.
    node.RemoveAttribute("Absent");
    EXPECT_FALSE(node.HasAttribute("Href"));
    EXPECT_EQ(node.AttributeNames(), (std::vector<std::string>{"Title", "Rss"}));
}

TEST(DomDocument, BlanksBetweenElementsAreLayoutNotChildren) {
    dom::Document doc = Parse("<Tree>\n  <TreeNode Title=\"a\">\n    <TreeNode Title=\"b\"/>\n  </TreeNode>\n</Tree>");
    // The line break and indentation after <Tree> would otherwise be the first child, and code
    // that takes FirstChild as the first item would get a text node.
    dom::Node a = doc.DocumentElement().FirstChild();
    ASSERT_TRUE(a);
    EXPECT_EQ(a.Name(), "TreeNode");
    EXPECT_TRUE(treedoc::FirstChildIsNamed(a, "TreeNode"));
}

TEST(DomNode, HandleKeepsDocumentAliveAndDetachedNodesStayValid) {
    // Counted as a difference from here, so documents that are alive for other reasons don't
    // matter.
    const long before = dom::LiveDocumentCount();
    dom::Node kept;
    dom::Node removed;
    {
        dom::Document doc = Parse("<Tree><TreeNode Title=\"a\"><TreeNode Title=\"b\"/></TreeNode><TreeNode Title=\"c\"/></Tree>");
        // Taken before the removal, while "c" is still the second child.
        kept = doc.DocumentElement().FirstChild().NextSibling();
        dom::Node a = doc.DocumentElement().FirstChild();
        // RemoveChild takes the item out with everything below it and returns a handle to it; "b"
        // goes along with "a".
        removed = doc.DocumentElement().RemoveChild(a);
    }
    // The Document object is gone, but two handles still point into its tree. They share one
    // document, so the count is one up, not two.
    EXPECT_EQ(dom::LiveDocumentCount(), before + 1);
    EXPECT_EQ(kept.GetAttribute("Title"), "c");
    EXPECT_FALSE(removed.ParentNode());
    EXPECT_EQ(removed.FirstChild().GetAttribute("Title"), "b");
    // From a node alone the way back to its document still works. With "a" removed, "c" is the
    // first child, and the handles compare equal because they stand for the same node.
    EXPECT_EQ(kept.OwnerDocument().DocumentElement().FirstChild(), kept);
    // Both handles must go before the document does: the detached node keeps it alive as much as
    // the one still in the tree.
    kept = dom::Node();
    removed = dom::Node();
    EXPECT_EQ(dom::LiveDocumentCount(), before);
}

TEST(DomNode, InsertBeforeAppendAndMoveKeepOrder) {
    dom::Document doc = Parse("<Tree><TreeNode Title=\"a\"/><TreeNode Title=\"c\"/></Tree>");
    dom::Node root = doc.DocumentElement();
    dom::Node c = root.FirstChild().NextSibling();
    dom::Node b = doc.CreateElement("TreeNode");
    b.SetAttribute("Title", "b");
    // InsertBefore returns the node it put in, placed directly before the reference node, here
    // between "a" and "c".
    EXPECT_EQ(root.InsertBefore(b, c), b);
    dom::Node d = doc.CreateElement("TreeNode");
    d.SetAttribute("Title", "d");
    root.AppendChild(d);
    std::string order;
    for (dom::Node n = root.FirstChild(); n; n = n.NextSibling()) order += n.GetAttribute("Title");
    EXPECT_EQ(order, "abcd");
    // Text replacement detaches old children instead of freeing them.
    dom::Node heldChild = root.FirstChild();
    // Replaces all four items by one text. `heldChild` was taken before, and is still readable
    // afterwards.
    root.SetText("plain");
    EXPECT_EQ(root.Text(), "plain");
    EXPECT_EQ(heldChild.GetAttribute("Title"), "a");
    // A node as its own child would make a cycle in the tree, so it is refused with an error.
    EXPECT_THROW(root.AppendChild(root), dom::DomError);
}

TEST(DomDocument, ElementsByTagNameInDocumentOrderAtAnyDepth) {
    dom::Document doc = Parse(
        "<rdf:RDF xmlns:rdf=\"r\"><channel><item n=\"1\"/></channel><item n=\"2\"><item n=\"3\"/></item>"
        "<Item n=\"x\"/><rss:item xmlns:rss=\"q\" n=\"y\"/></rdf:RDF>");
    // Each node is listed before its descendants, so the item with 3 inside the one with 2 comes
    // after it. The name is compared whole and with its case: "Item" would add an x and "rss:item"
    // a y to the string.
    std::string seen;
    for (const dom::Node& n : doc.GetElementsByTagName("item")) seen += n.GetAttribute("n");
    EXPECT_EQ(seen, "123");
}

// ---------------------------------------------------------------- failures

struct LoadFailureCase {
    const char* name;
    std::string content;  // written to the file, unless path is given
    // Null for cases that write `content` to a file. The word "DIR" stands for the test's
    // temporary directory, whose path is not known when the list is made.
    const char* path;     // a location to load instead of the file
    uint32_t code;
    int line;             // -1: not checked
    const char* reasonPart;
};

class DomLoadFailure : public ::testing::TestWithParam<LoadFailureCase> {};

TEST_P(DomLoadFailure, FailsWithCodeLineAndReason) {
    const LoadFailureCase& c = GetParam();
    TempDir dir;
    std::string location = c.path ? c.path : dir.Write("doc.xml", c.content);
    // Without this the word would be loaded as a relative path and fail as a missing file rather
    // than as a directory.
    if (c.path && std::string(c.path) == "DIR") location = dir.Path();
    dom::Document doc = dom::Document::Create();
    ASSERT_FALSE(doc.Load(location));
    const dom::ParseError& e = doc.GetParseError();
    EXPECT_EQ(e.code, c.code) << e.reason;
    if (c.line >= 0) {
        EXPECT_EQ(e.line, c.line) << e.reason;
    }
    EXPECT_NE(e.reason.find(c.reasonPart), std::string::npos) << e.reason;
    // A failed load leaves the document without a root, so nothing of the text read before the
    // error can be used by mistake.
    EXPECT_FALSE(doc.DocumentElement());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DomLoadFailure,
    ::testing::Values(
        LoadFailureCase{"MissingFile", "", "/nonexistent/目录/none.xml", dom::kLoadErrorNotFound, 0,
                        "/nonexistent/目录/none.xml"},
        LoadFailureCase{"Directory", "", "DIR", dom::kLoadErrorUnreadable, 0, "not a regular file"},
        LoadFailureCase{"DeviceFile", "", "/dev/zero", dom::kLoadErrorUnreadable, 0,
                        "not a regular file"},
        LoadFailureCase{"OtherScheme", "", "ftp://127.0.0.1/feed.xml", dom::kLoadErrorScheme, 0,
                        "not a local file"},
        LoadFailureCase{"Malformed", "<Tree>\n<TreeNode Title=\"a\">\n</Tree>",
                        nullptr, dom::kLoadErrorParse + 76, 3, "mismatch"},
        LoadFailureCase{"EmptyFile", "", nullptr, dom::kLoadErrorParse + 4, -1, "empty"},
        LoadFailureCase{"UndeclaredEntity", "<Tree Title=\"&nbsp;\"/>", nullptr,
                        dom::kLoadErrorParse + 26, 1, "nbsp"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DomHostileInput, ExternalEntityNamingALocalFileIsRefusedAndNothingIsRead) {
    TempDir dir;
    // A real file with known content, so that the address in the entity leads to something that
    // could be read.
    const std::string secret = dir.Write("secret.txt", "TOP-SECRET-CONTENT");
    const std::string doc =
        "<?xml version=\"1.0\"?><!DOCTYPE Tree [<!ENTITY x SYSTEM \"file://" + secret +
        "\">]><Tree><TreeNode Title=\"&x;\"/></Tree>";
    dom::Document d = dom::Document::Create();
    ASSERT_FALSE(d.LoadBytes(doc, "file://" + dir.File("doc.xml")));
    EXPECT_EQ(d.GetParseError().code, dom::kLoadErrorEntities);
    // Also with a parameter entity and an external DTD.
    const std::string dtd = dir.Write("evil.dtd", "<!ENTITY y \"SHOULD-NOT-APPEAR\">");
    const std::string doc2 = "<?xml version=\"1.0\"?><!DOCTYPE Tree SYSTEM \"file://" + dtd +
                             "\"><Tree Title=\"&y;\"/>";
    dom::Document d2 = dom::Document::Create();
    // Either outcome of the load is accepted here. What counts is that the text declared in the
    // DTD turns up neither in the attribute nor, checked after this block, in the error.
    if (d2.LoadBytes(doc2, "file://" + dir.File("doc2.xml"))) {
        // The external DTD is never read, so the entity stays undefined.
        EXPECT_EQ(d2.DocumentElement().GetAttribute("Title").find("SHOULD-NOT-APPEAR"),
                  std::string::npos);
    }
    EXPECT_EQ(d2.GetParseError().reason.find("SHOULD-NOT-APPEAR"), std::string::npos);
    // The same DTD reached through a parameter entity of the internal subset. Unlike the plain
    // external DTD above, this must be refused, and with the entity code.
    const std::string doc3 = "<?xml version=\"1.0\"?><!DOCTYPE Tree [<!ENTITY % p SYSTEM \"file://" +
                             dtd + "\"> %p;]><Tree Title=\"&y;\"/>";
    dom::Document d3 = dom::Document::Create();
    ASSERT_FALSE(d3.LoadBytes(doc3, ""));
    EXPECT_EQ(d3.GetParseError().code, dom::kLoadErrorEntities);
}

TEST(DomHostileInput, BillionLaughsIsRefusedQuickly) {
    std::string doc = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    // Nine levels of ten references each: lol9 stands for 10 to the power 9 copies of "lol",
    // 3000000000 bytes, from a document of well under 2 KB. It has to be refused without being
    // expanded.
    for (int i = 1; i <= 9; ++i) {
        doc += "<!ENTITY lol" + std::to_string(i) + " \"";
        // The lowest entity is called "lol" without a number, so level 1 refers to that name and
        // level i to "lol" followed by i - 1.
        for (int j = 0; j < 10; ++j) doc += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
        doc += "\">";
    }
    doc += "]><Tree><TreeNode Title=\"&lol9;\"/></Tree>";
    dom::Document d = dom::Document::Create();
    ASSERT_FALSE(d.LoadBytes(doc, ""));
    EXPECT_EQ(d.GetParseError().code, dom::kLoadErrorEntities);
}

TEST(DomHostileInput, DeepNestingFailsWithAnError) {
    std::string doc;
    // The text is well formed, with 100000 elements inside one another, so the depth is the only
    // thing to object to. It must end in an error rather than in a stack used up by recursion.
    for (int i = 0; i < 100000; ++i) doc += "<TreeNode>";
    for (int i = 0; i < 100000; ++i) doc += "</TreeNode>";
    dom::Document d = dom::Document::Create();
    ASSERT_FALSE(d.LoadBytes("<Tree>" + doc + "</Tree>", ""));
    EXPECT_NE(d.GetParseError().reason.find("depth"), std::string::npos) << d.GetParseError().reason;
}

TEST(DomHostileInput, GzipFileIsNotSilentlyDecompressed) {
    TempDir dir;
    // A gzip header followed by junk: libxml2's own file reader would try to
    // inflate it; read as bytes it is simply not XML.
    const std::string gz("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    // The header holds zero bytes, which is why its length is given above; taken as a C string it
    // would end after three bytes. Joining two std::string values keeps them.
    const std::string path = dir.Write("feed.xml", gz + "garbage");
    dom::Document d = dom::Document::Create();
    ASSERT_FALSE(d.Load(path));
    // Clears the low twelve bits, where libxml2's error number is. Any parse error will do; which
    // one depends on how the parser stumbles over these bytes.
    EXPECT_EQ(d.GetParseError().code & 0xFFFFF000u, dom::kLoadErrorParse);
}

// ---------------------------------------------------------------- saving

namespace {

// Runs `body` as an unprivileged user when the tests run as root, because
// root ignores file modes.
bool RunUnprivileged(const std::function<bool()>& body) {
    // Without root the file modes already apply, so the body runs in this process.
    if (geteuid() != 0) return body();
    // The user is changed in a child because a process that gives up root this way can't take it
    // back, and the later tests need it. The body's answer comes back only as an exit status:
    // changes it makes to variables, and GoogleTest failures in it, stay in the child.
    pid_t pid = fork();
    if (pid == 0) {
        // The group goes first: once the user is changed, the process no longer has the right to
        // change its group.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        // _exit skips destructors and exit handlers. An ordinary return would run the rest of the
        // test, and the TempDir's end, a second time in the child.
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST(DomSave, ReadOnlyFileFailsWithErrorAndStaysIntact) {
    TempDir dir;
    // The folder is open to everyone, so a new file could be created in it and renamed over the
    // old one. The save must fail because of the file's own mode, not the folder's.
    chmod(dir.Path().c_str(), 0777);
    const std::string original = "<Tree><TreeNode Title=\"original\"/></Tree>";
    const std::string path = dir.Write("ro.xml", original);
    chmod(path.c_str(), 0444);
    // As root, the file is given to the user the body will run as. That user then owns it, and
    // only the 0444 mode speaks against writing.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }

    const bool threwDomError = RunUnprivileged([&] {
        dom::Document doc = dom::Document::Create();
        if (!doc.Load(path)) return false;
        doc.DocumentElement().FirstChild().SetAttribute("Title", "changed");
        try {
            doc.Save(doc.Url());
        } catch (const dom::DomError& e) {
            // The message must name the file; an error without the path counts as a failure of the
            // test, as does a Save that returns normally.
            return std::string(e.what()).find(path) != std::string::npos;
        }
        return false;
    });
    EXPECT_TRUE(threwDomError);
    EXPECT_EQ(ReadFile(path), original);
    // No temporary file is left behind.
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.Path())) { (void)e; ++entries; }
    EXPECT_EQ(entries, 1);
}

TEST(DomSave, KeepsPermissionsAndWritesThroughSymlink) {
    TempDir dir;
    const std::string target = dir.Write("real/doc.xml", "<Tree/>");
    // A mode that new files don't usually get, so a replacement made with default permissions
    // would show.
    chmod(target.c_str(), 0640);
    const std::string link = dir.File("link.xml");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    dom::Document doc = dom::Document::Create();
    ASSERT_TRUE(doc.Load(link));
    doc.DocumentElement().SetAttribute("Type", "fav");
    doc.Save(link);
    struct stat st {};
    // lstat looks at the link itself and does not follow it. A save that renamed a new file over
    // the link's path would leave a regular file here and the target unchanged.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_NE(ReadFile(target).find("Type=\"fav\""), std::string::npos);
}

TEST(DomSave, MissingFolderOrWebLocationThrows) {
    dom::Document doc = Parse("<Tree/>");
    // Save does not create missing folders; it reports them with the same exception type as a
    // location it can't write to.
    EXPECT_THROW(doc.Save("/nonexistent-folder/x.xml"), dom::DomError);
    EXPECT_THROW(doc.Save("http://127.0.0.1/x.xml"), dom::DomError);
    EXPECT_THROW(doc.Save(""), dom::DomError);
}

TEST(DomSave, FullDiskFailsAndLeavesTheOldFileWhole) {
    TempDir dir;
    const std::string mountPoint = dir.File("small");
    std::filesystem::create_directories(mountPoint);
    // A child process gets a mount namespace of its own with a 32 KiB tmpfs.
    const pid_t pid = fork();
    if (pid == 0) {
        // Root may mount in a new mount namespace directly. Other users first need a user
        // namespace of their own, in which they hold that right.
        const int flags = geteuid() == 0 ? CLONE_NEWNS : (CLONE_NEWUSER | CLONE_NEWNS);
        if (unshare(flags) != 0) _exit(77);
        // Makes the mounts below "/" private to this namespace. Where they are shared, the tmpfs
        // would otherwise show up outside the child as well. It goes away with the child, so
        // nothing needs unmounting.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
        if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=32k") != 0) _exit(77);
        const std::string path = mountPoint + "/index.xml";
        const std::string original = "<Tree><TreeNode Title=\"small\"/></Tree>";
        {
            FILE* f = fopen(path.c_str(), "w");
            if (!f || fputs(original.c_str(), f) < 0 || fclose(f) != 0) _exit(2);
        }
        dom::Document doc = dom::Document::Create();
        if (!doc.Load(path)) _exit(3);
        // 200 KiB can't fit into the 32 KiB file system, while the original document of a few
        // dozen bytes does.
        doc.DocumentElement().SetAttribute("Big", std::string(200 * 1024, 'x'));
        bool threw = false;
        try {
            doc.Save(path);
        } catch (const dom::DomError&) {
            threw = true;
        }
        if (!threw) _exit(4);
        // The old content must be there byte for byte, so a Save that emptied the file before
        // finding the disk full would end here.
        if (ReadFile(path) != original) _exit(5);
        int entries = 0;
        for (auto& e : std::filesystem::directory_iterator(mountPoint)) { (void)e; ++entries; }
        // One entry is index.xml itself; a second would be a partly written file left behind,
        // taking up the little room there is.
        _exit(entries == 1 ? 0 : 6);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status to read, so a crash in Save fails the test at
    // this point.
    ASSERT_TRUE(WIFEXITED(status));
    // 77 is the child's sign that a namespace or mount was not allowed, as in many containers;
    // that says nothing about Save, so the test is skipped.
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
    // 2 means the first file could not be written, 3 that it did not load, 4 that Save did not
    // throw, 5 that the old file changed and 6 that the number of files is wrong.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1-6: see the child's steps";
}
