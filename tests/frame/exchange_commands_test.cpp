// The 订阅, 导入 and 导出 entries of the 文件 menu reach the navigation tree:
// 订阅 proposes what the address box holds, the imports ask for their kind of file.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>

#include "frame/CMainFrame.h"
#include "frame/FrameFixture.h"

namespace {

using frametest::FrameTest;

class ExchangeCommands : public FrameTest {
protected:
    void SetUp() override { MakeFrame(); }
};

TEST_F(ExchangeCommands, SubscribeProposesTheAddressBoxText) {
    mainFrame->AddressBox()->setEditText(QStringLiteral("https://e.test/blog/"));
    QString proposed;
    ui.dialogAnswers.push_back([&proposed](QDialog& d) {
        proposed = d.findChild<QLineEdit*>("address")->text();
        return int(QDialog::Rejected);
    });
    Action(32840)->trigger();
    EXPECT_EQ(ui.dialogRuns, 1);
    EXPECT_EQ(proposed, QStringLiteral("https://e.test/blog/"));
}

TEST_F(ExchangeCommands, ImportsAskForTheirKindOfFile) {
    const struct {
        int id;
        const char* filterPart;
    } cases[] = {{32841, "*.opml"}, {32842, "*.opml"}, {32843, "Bookmarks"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ui.fileDialogFilters.clear();
        Action(c.id)->trigger();  // no file chosen: nothing happens
        ASSERT_EQ(ui.fileDialogFilters.size(), 1u);
        EXPECT_TRUE(ui.fileDialogFilters[0].contains(QString::fromUtf8(c.filterPart)));
    }
    EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
