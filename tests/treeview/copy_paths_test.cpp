// The window's start-up headline downloads over a real data folder, with a
// folder beside it: each feed's copy path holds one of the things that may
// stand there, and a download replaces only what is its own. The rest stays
// byte for byte, its item is marked with the reason, and nothing is written
// or made outside the data folder.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/CopyPathCases.h"
#include "support/FeedTexts.h"
#include "treeview/download_support.h"

namespace {

using testsupport::CopyPathCase;

class WindowCopyPaths : public treetest::LivingTree {
protected:
    testsupport::TempDir outside;
};

TEST_F(WindowCopyPaths, ADownloadReplacesOnlyWhatIsItsOwn) {
    const auto url = [this](const std::string& path) { return server.Url(path); };
    const std::vector<CopyPathCase> cases = testsupport::CopyPathCases(dir, outside, url);
    for (const CopyPathCase& c : cases) {
        Feed(c.FeedPath(), testsupport::OneItemRss("头条" + c.FeedPath()));
        testsupport::Stand(c);
    }
    WriteIndex("<TreeNode Title=\"新闻订阅\">" + testsupport::CaseItems(cases, url) +
               "</TreeNode>");
    const std::set<std::string> besideBefore = testsupport::NamesIn(outside.Path());
    std::map<std::string, std::string> reported;  // by title
    QObject::connect(view.get(), &CLeftView::itemDownloadFinished,
                     [&reported](CTreeItem* item, const QString& error) {
                         reported[treedoc::GetNodeAttribute(item->Node(), treedoc::kAttrTitle)] =
                             error.toStdString();
                     });

    view->OnInitialUpdate();
    ASSERT_TRUE(WaitIdle());
    QTreeWidgetItem* news = view->FirstRootItem();
    for (const CopyPathCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(reported.count(c.title), 1u) << "no download for " << c.title;
        EXPECT_EQ(reported[c.title], c.Error());
        CTreeItem* item = Child(news, c.title);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->FailureReason().toStdString(), c.Error());
        EXPECT_EQ(Label(item), c.replaced ? "头条" + c.FeedPath() : c.title);
        testsupport::ExpectOutcome(c, url(c.FeedPath()));
        if (!c.replaced) {
            EXPECT_EQ(server.RequestCount(c.FeedPath()), 0u);
        }
    }
    EXPECT_EQ(testsupport::NamesIn(outside.Path()), besideBefore);
}

}  // namespace
