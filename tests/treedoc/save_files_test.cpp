// The file side of saving in real folders: temporary files of saves cut
// short are cleared only when their process is gone, links are refused when
// asked, and a copy cut short does not pass for a whole document.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <set>
#include <string>

#include "support/TempDir.h"
#include "treedoc/Dom.h"
#include "treedoc/DomFiles.h"

namespace {

// The pid of a process that has ended: a child that exits at once.
long EndedPid() {
    const pid_t child = ::fork();
    // _exit leaves out the exit handlers and the flushing of buffers that the child inherited from
    // the test process; a normal exit would run them a second time.
    if (child == 0) ::_exit(0);
    // The child has to be waited for. Until then it stays in the process table as a zombie, and
    // its pid would still look like that of an existing process.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// Hidden files are listed too, so comparing the whole set also reveals a temporary file left
// behind.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename());
    return names;
}

// A temporary name consists of a dot, the document's name, ".tmp-", the writer's pid, a dash and a
// counter. For a name of that form the process decides: if it has ended the file goes at age 0
// already, and if it lives the file stays unless it is older than that process.
TEST(SaveFiles, StaleTemporaryFilesAreRemovedAndNothingElse) {
    testsupport::TempDir dir;
    const std::string ended = std::to_string(EndedPid());
    const std::string self = std::to_string(::getpid());
    const struct {
        const char* what;
        std::string name;
        long long ageSeconds;
        bool removed;
    } cases[] = {
        {"of a process that has ended", ".a.xml.tmp-" + ended + "-0", 0, true},
        {"of an ended process, with a Chinese name", ".新闻 A.xml.tmp-" + ended + "-17", 3600, true},
        {"of this process, still being written", ".b.xml.tmp-" + self + "-3", 0, false},
        // pid 1 runs since boot: a file it wrote after that is its own, one
        // older than its start was made by an earlier process with its pid.
        {"of a live process that started before it", ".c.xml.tmp-1-0", 0, false},
        {"older than the live process of its pid", ".d.xml.tmp-1-0", 20LL * 365 * 86400, true},
        {"a document", "a.xml", 0, false},
        {"a hidden file of the user", ".e.xml", 0, false},
        {"another program's temporary file", ".f.xml.tmp-abc-1", 0, false},
        {"no leading dot", "g.xml.tmp-" + ended + "-0", 0, false},
        {"no counter", ".h.xml.tmp-" + ended, 0, false},
    };
    for (const auto& c : cases) {
        dir.Write("rss/" + c.name, "<Tree");
        // The age is set after the content, since writing would make the file new again.
        dir.SetAge("rss/" + c.name, c.ageSeconds);
    }
    int expected = 0;
    for (const auto& c : cases) expected += c.removed ? 1 : 0;
    // The result is the number of files removed; three of the rows expect it.
    EXPECT_EQ(dom::RemoveStaleTemporaryFiles(dir.File("rss")), expected);
    const std::set<std::string> left = Names(dir.File("rss"));
    for (const auto& c : cases) {
        // Checks file by file, because the count alone would also fit if a wrong file had gone in
        // place of a right one.
        EXPECT_EQ(left.count(c.name) == 0, c.removed) << c.what;
    }
}

// The temporary folder is new, so this is the first save into it by this process. The save has to
// remove the 1 MiB leftover as well as write its own file.
TEST(SaveFiles, TheFirstSaveIntoAFolderClearsItsStaleTemporaryFiles) {
    testsupport::TempDir dir;
    const std::string stale = ".x.xml.tmp-" + std::to_string(EndedPid()) + "-0";
    dir.Write("fav/" + stale, std::string(1 << 20, 'x'));
    dom::WriteFileAtomically(dir.File("fav/x.xml"), "<Tree/>");
    EXPECT_EQ(Names(dir.File("fav")), std::set<std::string>{"x.xml"});
}

// Leaving out the flush must change neither the result nor the permissions, and no temporary file
// may remain.
TEST(SaveFiles, SaveWithoutFlushStillReplacesAtomically) {
    testsupport::TempDir dir;
    const std::string path = dir.Write("rss/f.xml", "<Tree>old</Tree>");
    ::chmod(path.c_str(), 0640);
    dom::SaveOptions options;
    options.durable = false;
    dom::WriteFileAtomically(path, "<Tree>new</Tree>", options);
    EXPECT_EQ(testsupport::ReadFile(path), "<Tree>new</Tree>");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mode was set to 0640 before the save, so finding it again shows that the replacement
    // took over the old permissions. The mask removes the file type bits.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Names(dir.File("rss")), std::set<std::string>{"f.xml"});
}

TEST(SaveFiles, ALinkIsWrittenThroughOnlyWhenAllowed) {
    testsupport::TempDir dir;
    const std::string target = dir.Write("target.xml", "<Tree>target</Tree>");
    const std::string link = dir.File("link.xml");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);

    // Refusing links has to be asked for: the second save below passes no options and goes through
    // the link to its target.
    dom::SaveOptions refuse;
    refuse.refuseLinks = true;
    EXPECT_THROW(dom::WriteFileAtomically(link, "<Tree>new</Tree>", refuse), dom::DomError);
    // The refusal must come before the target is touched, so the exception alone is not enough to
    // check.
    EXPECT_EQ(testsupport::ReadFile(target), "<Tree>target</Tree>");

    // The user's own favourites may be links, and stay links.
    dom::WriteFileAtomically(link, "<Tree>mine</Tree>");
    EXPECT_EQ(testsupport::ReadFile(target), "<Tree>mine</Tree>");
    struct stat st {};
    // lstat looks at the link itself; stat would follow it and report the regular file it points
    // to.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// What a writer is given stays apart from the real file until Commit. A writer destroyed without
// it leaves the old content in place and removes its temporary file.
TEST(SaveFiles, AWriterPutsItsFileInPlaceOnlyWhenCommitted) {
    testsupport::TempDir dir;
    const std::string path = dir.Write("rss/f.xml", "<Tree>old</Tree>");
    dom::SaveOptions refuse;
    refuse.durable = false;
    refuse.refuseLinks = true;
    {
        // Written, started again, its start replaced by a longer one and by
        // one of the same length, then dropped: the old file stays alone.
        dom::AtomicFileWriter writer(path, refuse);
        writer.Write("<Tree>first</Tree>");
        // Drops what was written so far, so the next Write begins a new file.
        writer.Restart();
        writer.Write("<T>" + std::string(3 << 20, 'x') + "</T>");
        // Replaces the first 3 bytes, "<T>", by 6, so the 3 MiB behind them have to move along by
        // 3 bytes. The next call swaps 6 bytes for 6 and moves nothing.
        writer.ReplaceStart(3, "<Tree>");
        writer.ReplaceStart(6, "<Tre >");
        EXPECT_FALSE(writer.Failed());
    }
    EXPECT_EQ(testsupport::ReadFile(path), "<Tree>old</Tree>");
    EXPECT_EQ(Names(dir.File("rss")), std::set<std::string>{"f.xml"});

    // The same path can be written again after the dropped attempt, and this time Commit puts the
    // file in place.
    dom::AtomicFileWriter writer(path, refuse);
    writer.Write("<T>" + std::string(3 << 20, 'x') + "</T>");
    writer.ReplaceStart(3, "<Tree>");
    writer.Commit();
    EXPECT_EQ(testsupport::ReadFile(path), "<Tree>" + std::string(3 << 20, 'x') + "</T>");
    EXPECT_EQ(Names(dir.File("rss")), std::set<std::string>{"f.xml"});
}

// Checking for a link when the writer is made is not enough: the path is still free then, and the
// link appears before Commit, which has to look again.
TEST(SaveFiles, ALinkPutThereWhileAWriterWritesIsStillRefused) {
    testsupport::TempDir dir;
    const std::string target = dir.Write("target.xml", "<Tree>target</Tree>");
    const std::string path = dir.File("rss/f.xml");
    // Nothing has been written to this folder yet, so it has to be made for the writer and the
    // link.
    std::filesystem::create_directories(dir.File("rss"));
    dom::SaveOptions refuse;
    refuse.refuseLinks = true;
    dom::AtomicFileWriter writer(path, refuse);
    writer.Write("<Tree>new</Tree>");
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    EXPECT_THROW(writer.Commit(), dom::DomError);
    EXPECT_EQ(testsupport::ReadFile(target), "<Tree>target</Tree>");
    // The one name left is the link itself, so the failed Commit has removed the temporary file
    // although the writer still exists.
    EXPECT_EQ(Names(dir.File("rss")), std::set<std::string>{"f.xml"});
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A document counts as whole when its end is there; a missing final newline does no harm.
TEST(SaveFiles, ACopyCutShortDoesNotLookWhole) {
    testsupport::TempDir dir;
    const std::string whole = "<?xml version=\"1.0\"?>\n<Tree Type=\"rss\">\n  <TreeNode Title=\"a\"/>\n</Tree>\n";
    // Taking 4 bytes from the end leaves "</Tr", a closing tag cut in half. The first 30 bytes end
    // inside the opening Tree tag, and the 8192 zeros after them give the file a size without an
    // end.
    const struct {
        const char* what;
        std::string content;
        bool whole;
    } cases[] = {
        {"a whole document", whole, true},
        {"without the final newline", whole.substr(0, whole.size() - 1), true},
        {"an empty file", "", false},
        {"cut in a tag", whole.substr(0, whole.size() - 4), false},
        {"cut in text", "<Tree><TreeNode Title=\"a\"><Desc>some te", false},
        {"ending in zeros", whole.substr(0, 30) + std::string(8192, '\0'), false},
        {"only zeros", std::string(100, '\0'), false},
    };
    for (const auto& c : cases) {
        const std::string path = dir.Write("copy.xml", c.content);
        EXPECT_EQ(dom::LooksLikeWholeDocument(path), c.whole) << c.what;
    }
    // A file that does not exist and a folder both give a plain false, so a caller need not check
    // for them first.
    EXPECT_FALSE(dom::LooksLikeWholeDocument(dir.File("none.xml")));
    EXPECT_FALSE(dom::LooksLikeWholeDocument(dir.Path()));
}

}  // namespace
