// The 订阅 command on a living tree: the feed a page announces goes into
// 新闻订阅 once, saved at once, with its headline fetched like the others';
// a read-only index.xml leaves tree and file as they were.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <filesystem>

#include "editing/EditingFixture.h"
#include "editing/ReadOnlyFile.h"
#include "exchange/TreeImport.h"
#include "support/FeedTexts.h"
#include "treeview/download_support.h"

namespace {

using testsupport::ChannelRss;
using testsupport::Reply;

const char* const kAtom =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><feed xmlns=\"http://www.w3.org/2005/Atom\">"
    "<title>原子频道</title><link href=\"http://e.test/\"/><entry><title>一</title></entry></feed>";

// Three feeds announced, by a relative, a root-relative and a JSON link.
const char* const kPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>某博客</title>"
    "<link rel=\"alternate\" type=\"application/rss+xml\" title=\"文章\" href=\"feeds/posts.xml\">"
    "<link rel=\"alternate\" type=\"application/atom+xml\" href=\"/atom\">"
    "<link rel=\"alternate\" type=\"application/feed+json\" title=\"JSON\" href=\"/feed.json\">"
    "</head><body><p>正文</p></body></html>";

class SubscribeCommand : public treetest::LivingTree {
protected:
    void SetUp() override {
        LivingTree::SetUp();
        server.Route("/blog/", Reply{200, "text/html; charset=utf-8", kPage});
        server.Route("/blog/feeds/posts.xml", Reply{200, "application/rss+xml",
                                                    ChannelRss("文章频道", server.Url("/blog/"))});
        server.Route("/atom", Reply{200, "application/atom+xml", kAtom});
        dir.Write("index.xml",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree>\n"
                  "  <TreeNode Title=\"新闻订阅\">\n"
                  "    <TreeNode Title=\"旧\" Rss=\"" +
                      server.Url("/atom") + "\"/>\n" + MoreNews() +
                      "  </TreeNode>\n  <TreeNode Title=\"其他\"/>\n</Tree>\n");
        dir.Write("rss/旧.xml", treetest::RssCopy(1, "old"));
        view->OnInitialUpdate();
        ASSERT_TRUE(WaitIdle());
    }

    // Items of 新闻订阅 after 旧.
    virtual std::string MoreNews() const { return {}; }

    // Types `address` into the dialog and clicks OK.
    void AnswerAddress(const std::string& address) {
        ui.dialogAnswers.push_back([address](QDialog& d) {
            d.findChild<QLineEdit*>("address")->setText(QString::fromStdString(address));
            d.findChild<QPushButton*>("ok")->click();
            return d.result();
        });
    }
    void AnswerChoice(int row, QStringList* shown = nullptr) {
        ui.dialogAnswers.push_back([row, shown](QDialog& d) {
            auto* list = d.findChild<QListWidget*>("feeds");
            for (int i = 0; shown && i < list->count(); ++i) *shown << list->item(i)->text();
            list->setCurrentRow(row);
            d.findChild<QPushButton*>("ok")->click();
            return d.result();
        });
    }

    QStringList NewsCaptions() const {
        QStringList out;
        QTreeWidgetItem* news = view->FirstRootItem();
        for (int i = 0; i < news->childCount(); ++i) out << news->child(i)->text(0);
        return out;
    }
};

TEST_F(SubscribeCommand, AChosenFeedOfAPageIsAddedOnceAndFetched) {
    const std::string feed = server.Url("/blog/feeds/posts.xml");
    AnswerAddress(server.Url("/blog/"));
    QStringList shown;
    AnswerChoice(0, &shown);
    view->OnSubscribe(QString());
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[0].startsWith("文章"));
    ASSERT_TRUE(ui.boxes.empty()) << ui.boxes[0].text.toStdString();

    // Saved at once: Title from the feed, Rss its address, Href its site.
    const std::string saved = dir.Read("index.xml");
    EXPECT_NE(saved.find("<TreeNode Title=\"文章频道\" Href=\"" + server.Url("/blog/") +
                         "\" Rss=\"" + feed + "\"/>\n  </TreeNode>"),
              std::string::npos)
        << saved;
    // Its headline comes like the others'.
    ASSERT_TRUE(server.WaitForRequests("/blog/feeds/posts.xml", 2));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(NewsCaptions(), QStringList({"旧", "头条"}));
    EXPECT_TRUE(std::filesystem::exists(dir.File("rss/文章频道.xml")));

    // Twice: nothing added, the user told.
    const std::string before = dir.Read("index.xml");
    AnswerAddress(feed + "/");
    view->OnSubscribe(QString());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains("已在新闻订阅中"));
    EXPECT_EQ(dir.Read("index.xml"), before);
    EXPECT_EQ(NewsCaptions().size(), 2);
}

// Said and shown: the status bar says what was subscribed (still after the
// new feed's download, which empties the bar), the new feed is selected and
// in view, and the choice shows each feed's title and address and the
// chosen one's address whole.
TEST_F(SubscribeCommand, SaysSoSelectsTheNewFeedAndShowsEachAddress) {
    AnswerAddress(server.Url("/blog/"));
    QStringList rows, chosenAddresses;
    ui.dialogAnswers.push_back([&rows, &chosenAddresses](QDialog& d) {
        auto* list = d.findChild<QListWidget*>("feeds");
        auto* chosen = d.findChild<QLabel*>("chosenAddress");
        for (int i = 0; i < list->count(); ++i) {
            rows << list->item(i)->text();
            list->setCurrentRow(i);
            chosenAddresses << chosen->text();
        }
        list->setCurrentRow(0);
        d.findChild<QPushButton*>("ok")->click();
        return d.result();
    });
    view->OnSubscribe(QString());
    const QString feed = QString::fromStdString(server.Url("/blog/feeds/posts.xml"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], QStringLiteral("文章\n") + feed);
    EXPECT_EQ(chosenAddresses[0], QStringLiteral("地址：") + feed);
    EXPECT_EQ(chosenAddresses[1],
              QStringLiteral("地址：") + QString::fromStdString(server.Url("/atom")));

    QTreeWidgetItem* added = view->FirstRootItem()->child(1);
    EXPECT_EQ(view->SelectedItem(), added);
    EXPECT_TRUE(view->viewport()->rect().intersects(view->visualItemRect(added)));
    ASSERT_TRUE(WaitIdle());
    ASSERT_FALSE(statusTexts.empty());
    EXPECT_EQ(statusTexts.back(), "已订阅：文章频道");
}

// The title the new feed brings may be that of a copy already there: one
// left by a feed no longer subscribed to, or a document of the user's own.
// Neither is replaced or removed; the new item says why it has no copy.
class SubscribeOverACopy : public SubscribeCommand {
protected:
    // Subscribes to the feed whose copy would be `bytes`, already there and
    // due; checks the copy stays and that nothing was fetched for it, and
    // returns what the new item reported.
    std::string SubscribeOver(const std::string& bytes) {
        dir.Write("rss/文章频道.xml", bytes);
        dir.SetAge("rss/文章频道.xml", 5 * 60);  // due: the new item asks for its headline
        std::string reported;
        QObject::connect(view.get(), &CLeftView::itemDownloadFinished,
                         [&reported](CTreeItem*, const QString& error) {
                             reported = error.isEmpty() ? "ok" : error.toStdString();
                         });
        AnswerAddress(server.Url("/blog/feeds/posts.xml"));
        view->OnSubscribe(QString());
        EXPECT_TRUE(ui.boxes.empty());
        EXPECT_TRUE(WaitFor([&reported] { return !reported.empty(); }));
        EXPECT_TRUE(WaitIdle());
        EXPECT_EQ(NewsCaptions(), QStringList({"旧", "文章频道"}));
        EXPECT_EQ(dir.Read("rss/文章频道.xml"), bytes);
        // Only the look at the address: nothing was fetched for the copy.
        EXPECT_EQ(server.RequestCount("/blog/feeds/posts.xml"), 1u);
        return reported;
    }
};

TEST_F(SubscribeOverACopy, OfAFeedNoLongerSubscribedTo) {
    EXPECT_EQ(SubscribeOver("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree Type=\"rss\" "
                            "BaseURL=\"http://old.example.test/posts.xml\"><TreeNode "
                            "Title=\"旧地址\"/></Tree>\n"),
              "文件冲突: " + dir.File("rss/文章频道.xml") +
                  " 保存的是另一个来源 http://old.example.test/posts.xml 的内容，没有覆盖");
}

TEST_F(SubscribeOverACopy, ThatIsADocumentOfTheUsersOwn) {
    EXPECT_EQ(SubscribeOver("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree "
                            "Type=\"fav\"><TreeNode Title=\"我的\"/></Tree>\n"),
              "文件冲突: " + dir.File("rss/文章频道.xml") +
                  " 不是下载的副本（可能是您自己的文件），没有覆盖");
}

// 新闻订阅 with feeds in folders: one whose title 订阅 will meet, one deep
// down whose address is typed again.
class SubscribeBesideFolders : public SubscribeCommand {
protected:
    std::string MoreNews() const override {
        return "    <TreeNode Title=\"科技\"><TreeNode Title=\"文章频道\" "
               "Rss=\"" +
               server.Url("/other/posts.xml") +
               "\"/><TreeNode Title=\"深处\">"
               "<TreeNode Title=\"深\" Rss=\"" +
               server.Url("/deep.xml") + "\"/></TreeNode></TreeNode>\n";
    }
};

// A feed's copy is named after its title, wherever in 新闻订阅 the feed is.
TEST_F(SubscribeBesideFolders, TitlesAndAddressesInFoldersCount) {
    // The nested feeds get their start-up headlines first; 订阅 adds no request.
    ASSERT_TRUE(WaitIdle());
    const size_t startUpRequests = server.RequestCount("/deep.xml");
    AnswerAddress(server.Url("/deep.xml"));
    view->OnSubscribe(QString());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains("已在新闻订阅中：深")) << ui.boxes[0].text.toStdString();
    EXPECT_EQ(server.RequestCount("/deep.xml"), startUpRequests);

    AnswerAddress(server.Url("/blog/"));
    AnswerChoice(0);
    view->OnSubscribe(QString());
    ASSERT_EQ(ui.boxes.size(), 1u) << ui.boxes.back().text.toStdString();
    const std::string saved = dir.Read("index.xml");
    EXPECT_NE(saved.find("<TreeNode Title=\"文章频道 (2)\" Href=\"" + server.Url("/blog/") +
                         "\" Rss=\"" + server.Url("/blog/feeds/posts.xml") + "\"/>\n  </TreeNode>"),
              std::string::npos)
        << saved;
    ASSERT_TRUE(server.WaitForRequests("/blog/feeds/posts.xml", 2));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(std::filesystem::exists(dir.File("rss/文章频道 (2).xml")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("rss/文章频道.xml")));
}

// Proposed, and selected: typing another address replaces it.
TEST_F(SubscribeCommand, TheAddressBoxIsProposedAndCancelChangesNothing) {
    const std::string before = dir.Read("index.xml");
    QString proposed, selected;
    ui.dialogAnswers.push_back([&proposed, &selected](QDialog& d) {
        proposed = d.findChild<QLineEdit*>("address")->text();
        selected = d.findChild<QLineEdit*>("address")->selectedText();
        return int(QDialog::Rejected);
    });
    view->OnSubscribe(QString::fromStdString(server.Url("/blog/")));
    EXPECT_EQ(proposed.toStdString(), server.Url("/blog/"));
    EXPECT_EQ(selected, proposed);
    EXPECT_EQ(dir.Read("index.xml"), before);
    EXPECT_EQ(server.RequestCount("/blog/"), 0u);
}

TEST_F(SubscribeCommand, AReadOnlyIndexLeavesTreeAndFileAsTheyWere) {
    AnswerAddress(server.Url("/blog/feeds/posts.xml"));
    const std::string before = dir.Read("index.xml");
    {
        editingtest::ReadOnlyFile readOnly(dir.File("index.xml"));
        if (!readOnly.Made()) GTEST_SKIP() << "this machine cannot make the file read-only";
        view->OnSubscribe(QString());
    }
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(dir.Read("index.xml"), before);
    EXPECT_EQ(NewsCaptions(), QStringList({"旧"}));
    EXPECT_FALSE(exchange::FindNewsFeed(CLeftView::ItemNode(view->FirstRootItem()),
                                        server.Url("/blog/feeds/posts.xml")));
}

// The tree's context menu offers 订阅 on every item and proposes the address
// box's text, as the 文件 menu does.
using SubscribeMenu = editingtest::EditingTest;

TEST_F(SubscribeMenu, ProposesTheAddressBoxText) {
    dir.Write("fav/a.xml", editingtest::FavDoc("<TreeNode Title=\"A\"/>", "rss"));
    Load("fav/a.xml");
    view.SetAddressSource([] { return QStringLiteral("http://e.test/page"); });
    QString proposed;
    ui.dialogAnswers.push_back([&proposed](QDialog& d) {
        proposed = d.findChild<QLineEdit*>("address")->text();
        return int(QDialog::Rejected);
    });
    RightClickLabel(Find({"A"}));
    ASSERT_TRUE(ChooseFromMenu(32840));
    EXPECT_EQ(proposed, QStringLiteral("http://e.test/page"));
}

}  // namespace
