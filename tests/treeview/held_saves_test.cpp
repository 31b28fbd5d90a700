// The start's headline saves held until the window has been drawn: the
// headlines show at once, and are written to index.xml once it has, never
// over what another program wrote there meanwhile.

#include <string>

#include "download_support.h"
#include "support/TempDir.h"

namespace {

using treetest::LivingTree;
using treetest::RssFeed;

class HeldSaves : public LivingTree {
protected:
    // index.xml with one feed due under the first item, the tree started on
    // it with its saves held, and that feed's headline applied.
    void StartHeldWithHeadlineApplied() {
        Feed("/news", RssFeed(2, "n"));
        WriteIndex("<TreeNode Title=\"新闻订阅\"><TreeNode Title=\"news\" Rss=\"" +
                   server.Url("/news") + "\"/></TreeNode>");
        written = testsupport::ReadFile(dir.File("index.xml"));
        view->HoldSavesUntilDrawn();
        view->OnInitialUpdate();
        ASSERT_TRUE(WaitFor([this] { return applied == 1; }));
        ASSERT_EQ(Label(Child(view->FirstRootItem(), "news")), "n0");
    }
    std::string OnDisk() const { return testsupport::ReadFile(dir.File("index.xml")); }

    std::string written;
};

TEST_F(HeldSaves, FirstHeadlineReachesIndexXmlOnceTheWindowIsDrawn) {
    StartHeldWithHeadlineApplied();
    EXPECT_EQ(OnDisk(), written) << "written before the window was drawn";

    view->WindowDrawn();
    EXPECT_FALSE(view->HoldsSaves());
    EXPECT_NE(OnDisk().find("Title=\"n0\""), std::string::npos) << OnDisk();
}

TEST_F(HeldSaves, WindowClosedBeforeItWasDrawnStillWritesTheHeadline) {
    StartHeldWithHeadlineApplied();
    view->DestroyWindow();
    EXPECT_NE(OnDisk().find("Title=\"n0\""), std::string::npos) << OnDisk();
}

TEST_F(HeldSaves, HeldSaveDoesNotWriteOverAnotherProgramsChange) {
    StartHeldWithHeadlineApplied();
    int reloads = 0;
    QObject::connect(view.get(), &CLeftView::documentReloaded, [&reloads] { ++reloads; });
    // Another program adds an item while the save waits.
    WriteIndex("<TreeNode Title=\"新闻订阅\"><TreeNode Title=\"news\" Rss=\"" +
               server.Url("/news") + "\"/><TreeNode Title=\"外来\"/></TreeNode>");
    const std::string theirs = OnDisk();
    ASSERT_TRUE(WaitFor([&reloads] { return reloads == 1; }));

    view->WindowDrawn();
    EXPECT_EQ(OnDisk(), theirs);
    // The headline was recorded again on what they wrote, and goes with the
    // next save of that document.
    view->DestroyWindow();
    EXPECT_NE(OnDisk().find("外来"), std::string::npos) << OnDisk();
    EXPECT_NE(OnDisk().find("Title=\"n0\""), std::string::npos) << OnDisk();
}

TEST_F(HeldSaves, TreeThatIsNotHeldSavesTheFirstHeadlineAtOnce) {
    Feed("/news", RssFeed(1, "n"));
    WriteIndex("<TreeNode Title=\"新闻订阅\"><TreeNode Title=\"news\" Rss=\"" +
               server.Url("/news") + "\"/></TreeNode>");
    view->OnInitialUpdate();
    ASSERT_TRUE(WaitFor([this] { return applied == 1; }));
    EXPECT_NE(OnDisk().find("Title=\"n0\""), std::string::npos) << OnDisk();
}

}  // namespace
