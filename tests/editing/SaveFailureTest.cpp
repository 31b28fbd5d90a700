// A save that fails: the user is told which file and why, the file on disk
// stays as it was, and the change stays in the tree and in memory.

#include <filesystem>

#include "EditingFixture.h"
#include "ReadOnlyFile.h"

namespace {

using namespace editingtest;
namespace fs = std::filesystem;

// Performs one editing command at a time against a document that can no longer be written, then
// compares the warning, the disk, the tree widget and the document in memory with what the case
// expects. A case pairs a command with a kind of failure; the fixture loads the document first,
// the test body then breaks its location, and only after that does Run act, so it is the save that
// fails and not the load. Two further tests cover the save after a failed one, and a separate file
// that cannot be created.
enum class Command { New, Paste, Delete, Properties };
enum class Failure { VanishedFolder, ReadOnlyFile };

// The expected captions depend on the command alone: both failures of one command list the same
// result, because a failed save undoes nothing.
struct SaveCase {
    const char* name;
    Command command;
    Failure failure;
    QStringList captionsAfter;  // under Top, in the tree and in memory
};

// GoogleTest finds this by argument lookup and prints the case name in failure messages; without
// it the parameter would be shown as raw bytes.
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class SaveFailure : public EditingTest, public ::testing::WithParamInterface<SaveCase> {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        // The document gets a folder to itself, so the test can remove the whole folder, or expect
        // links.xml to be the only entry left in it.
        dir.Write("docs/links.xml", FavDoc("<TreeNode Title=\"Top\">"
                                           "<TreeNode Title=\"First\" Href=\"http://1/\"/>"
                                           "<TreeNode Title=\"Second\" Href=\"http://2/\"/>"
                                           "</TreeNode>"));
        Load("docs/links.xml");
        Expand(Find({"Top"}));
    }

    // Where a command opens a dialog, its answer has to be queued before the handler is called,
    // since the handler uses it while it runs.
    void Run(Command command) {
        switch (command) {
            case Command::New:
                // A new item goes in front of the current one, so selecting Second gives First,
                // New, Second.
                view.setCurrentItem(Find({"Top", "Second"}));
                ui.dialogAnswers.push_back(Fill(Typed{.title = "New"}));
                view.OnNewItem();
                break;
            case Command::Paste:
                view.setCurrentItem(Find({"Top", "First"}));
                view.OnCopyItem();
                // The selection moves between copy and paste: the copy of First lands before
                // Second, giving First, First, Second.
                view.setCurrentItem(Find({"Top", "Second"}));
                view.OnPasteItem();
                break;
            case Command::Delete:
                view.setCurrentItem(Find({"Top", "First"}));
                view.OnRemoveItem();
                break;
            case Command::Properties:
                view.setCurrentItem(Find({"Top", "First"}));
                // This answer works the real widgets: it overtypes the title, clicks the button
                // and returns the result code which that click left in the dialog.
                ui.dialogAnswers.push_back([](QDialog& d) {
                    d.findChild<QLineEdit*>("edit1000")->setText("Changed");
                    d.findChild<QPushButton*>("button1")->click();
                    return d.result();
                });
                view.OnItemProperties();
                break;
        }
    }

    // The titles under Top in the document held in memory.
    std::vector<std::string> InMemory() {
        // Starts from the node behind the tree item and not from the captions, so a change made
        // only in the widget would show up as a difference.
        return Titles(TreeNodes(CLeftView::ItemNode(Find({"Top"}))));
    }
};

TEST_P(SaveFailure, IsShownLeavesTheFileAndKeepsTheChange) {
    const SaveCase& c = GetParam();
    const std::string path = dir.File("docs/links.xml");
    // Has to be read before the failure is set up and the command runs, as it is the reference for
    // the unchanged file.
    const std::string before = dir.Read("docs/links.xml");
    // Declared outside the branch so that the file stays read-only through the command and the
    // checks; its destructor restores the file when the test body ends, on a skip too.
    std::unique_ptr<ReadOnlyFile> readOnly;
    if (c.failure == Failure::ReadOnlyFile) {
        readOnly = std::make_unique<ReadOnlyFile>(path);
        if (!readOnly->Made()) GTEST_SKIP() << "cannot make a file read-only here";
    } else {
        fs::remove_all(dir.File("docs"));
    }

    Run(c.command);

    // Stops the test unless there is exactly one box, because the lines below index boxes[0].
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].kind, testsupport::ShownBox::Warning);
    EXPECT_EQ(ui.boxes[0].caption, "Vantiro");
    const QString text = ui.boxes[0].text;
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("保存文件失败："))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(path))) << text.toStdString();
    // The reason is recognised by a fragment of the system's error text; a removed folder, for
    // example, gives "No such file or directory".
    EXPECT_TRUE(
        text.contains(c.failure == Failure::ReadOnlyFile ? "not permitted" : "No such file"))
        << text.toStdString();

    if (c.failure == Failure::ReadOnlyFile) {
        EXPECT_EQ(testsupport::ReadFile(path), before);
        std::vector<std::string> leftovers;
        // Directory order is unspecified, which does no harm here: the expected list has a single
        // name, and one extra file already makes the vectors differ.
        for (const auto& entry : fs::directory_iterator(dir.File("docs"))) {
            leftovers.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(leftovers, std::vector<std::string>({"links.xml"})) << "no temporary file left";
    } else {
        EXPECT_FALSE(fs::exists(dir.File("docs"))) << "no folder is made";
    }
    // Widget and document are checked separately against the same list, so neither may have rolled
    // back alone.
    EXPECT_EQ(Captions(Find({"Top"})), c.captionsAfter);
    std::vector<std::string> expected;
    for (const QString& caption : c.captionsAfter) expected.push_back(caption.toStdString());
    EXPECT_EQ(InMemory(), expected);
}

// Four commands times two failures make eight cases. The lambda turns the case name into the test
// name suffix, so names must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Commands, SaveFailure,
    ::testing::Values(
        SaveCase{"NewIntoVanishedFolder",
                 Command::New,
                 Failure::VanishedFolder,
                 {"First", "New", "Second"}},
        SaveCase{
            "NewIntoReadOnlyFile", Command::New, Failure::ReadOnlyFile, {"First", "New", "Second"}},
        SaveCase{"PasteIntoVanishedFolder",
                 Command::Paste,
                 Failure::VanishedFolder,
                 {"First", "First", "Second"}},
        SaveCase{"PasteIntoReadOnlyFile",
                 Command::Paste,
                 Failure::ReadOnlyFile,
                 {"First", "First", "Second"}},
        SaveCase{"DeleteFromVanishedFolder", Command::Delete, Failure::VanishedFolder, {"Second"}},
        SaveCase{"DeleteFromReadOnlyFile", Command::Delete, Failure::ReadOnlyFile, {"Second"}},
        SaveCase{"PropertiesInVanishedFolder",
                 Command::Properties,
                 Failure::VanishedFolder,
                 {"Changed", "Second"}},
        SaveCase{"PropertiesInReadOnlyFile",
                 Command::Properties,
                 Failure::ReadOnlyFile,
                 {"Changed", "Second"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditingTest, ChangeKeptAfterAFailedSaveIsWrittenByTheNextSave) {
    dir.Write("fav/links.xml", FavDoc("<TreeNode Title=\"Top\"><TreeNode Title=\"One\"/>"
                                      "</TreeNode>"));
    Load("fav/links.xml");
    Expand(Find({"Top"}));
    {
        // The inner block sets how long saving fails: at its closing brace the destructor makes
        // the file writable again, before the second command.
        ReadOnlyFile readOnly(dir.File("fav/links.xml"));
        if (!readOnly.Made()) GTEST_SKIP() << "cannot make a file read-only here";
        view.setCurrentItem(Find({"Top", "One"}));
        ui.dialogAnswers.push_back(Fill(Typed{.title = "Two"}));
        view.OnNewItem();
        ASSERT_EQ(ui.boxes.size(), 1u);
    }
    // One is selected again so that Three goes directly before it, after Two from the failed save:
    // Two, Three, One.
    view.setCurrentItem(Find({"Top", "One"}));
    ui.dialogAnswers.push_back(Fill(Typed{.title = "Three"}));
    view.OnNewItem();
    // Boxes add up over the test, so a count still at one means the second save raised no warning.
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(Titles(TreeNodes(SavedNode("fav/links.xml", {"Top"}))),
              std::vector<std::string>({"Two", "Three", "One"}));
}

TEST_F(EditingTest, SeparateFileBelowAPlainFileIsReportedAsNotCreated) {
    dir.Write("fav/links.xml", FavDoc("<TreeNode Title=\"Top\"/>"));
    Load("fav/links.xml");
    view.setCurrentItem(Find({"Top"}));
    // The fav folder cannot take a new file: a file of that name blocks the
    // folder the name asks for.
    dir.Write("fav/blocked", "not a folder");
    // The new item gets a document of its own, whose path uses the plain file "blocked" as if it
    // were a folder.
    ui.dialogAnswers.push_back(
        Fill(Typed{.title = "New", .fileName = "/fav/blocked/New.xml", .mode = SAVE_AS_FILE}));
    view.OnNewItem();
    EXPECT_EQ(Messages(), std::vector<QString>(
                              {QString::fromUtf8("创建文件失败，请检查路径和文件名有否有效")}));
    // The item is saved beside Top with its link, although the file the link names was not
    // created.
    EXPECT_EQ(SavedNode("fav/links.xml", {"New"}).GetAttribute("NodeSrc"), "/fav/blocked/New.xml");
}

}  // namespace
