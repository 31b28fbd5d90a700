// A copy is saved without a flush to disk, so after a power cut it may be
// empty or cut short: such a copy is not trusted, and the item needs a new
// download just as when it has no copy.

#include <gtest/gtest.h>

#include <string>

#include "support/TempDir.h"
#include "treedoc/Dom.h"
#include "treedoc/ItemResolution.h"
#include "treedoc/ProgramDirectory.h"

namespace {

TEST(TornCopy, ACopyCutShortResolvesAsMissing) {
    testsupport::TempDir dir;
    const std::string oldProgramDirectory = treedoc::ProgramDirectory();
    treedoc::SetProgramDirectory(dir.Path());
    const std::string index = dir.Write("index.xml", "<Tree><TreeNode Title=\"新闻\" Rss=\"http://127.0.0.1/f\"/></Tree>");
    dom::Document doc = dom::Document::Create();
    ASSERT_TRUE(doc.Load(index));
    const dom::Node item = doc.DocumentElement().FirstChild();

    const std::string whole =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree Type=\"rss\" BaseURL=\"http://127.0.0.1/f\">\n"
        "  <TreeNode Title=\"a\"/>\n</Tree>\n";
    const struct {
        const char* what;
        std::string copy;
        int status;
    } cases[] = {
        {"a whole copy", whole, treedoc::RESOLVE_FRESH},
        {"an empty copy", "", treedoc::RESOLVE_MISSING},
        {"a copy cut short", whole.substr(0, 60), treedoc::RESOLVE_MISSING},
        {"a copy whose end is zeros", whole.substr(0, 60) + std::string(4096, '\0'), treedoc::RESOLVE_MISSING},
    };
    for (const auto& c : cases) {
        dir.Write("rss/新闻.xml", c.copy);
        std::string source, localFile, feedUrl;
        EXPECT_EQ(treedoc::ResolveItem(item, source, localFile, feedUrl), c.status) << c.what;
        EXPECT_EQ(localFile, dir.Path() + "/rss/新闻.xml") << c.what;
    }
    treedoc::SetProgramDirectory(oldProgramDirectory);
}

}  // namespace
