#pragma once
// What may stand at the path a feed's copy is downloaded to, and what the
// download must do with it: replace only what is its own (nothing, a
// temporary file of ours, an empty or torn file in rss/ or url/, a copy of
// this same feed), and keep everything else byte for byte, saying why.
// Shared by the tests of `vantiro --refresh` and of the window's downloads,
// which run the same cases over a real data folder with a folder beside it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace testsupport {

// What stands at one copy's path, and what a download must do with it.
struct CopyPathRow {
    enum class Standing { Nothing, File, Link };

    std::string what;
    std::string title;    // the item's Title
    std::string nodeSrc;  // its NodeSrc; empty: the copy is rss/<Title>.xml
    std::string path;     // the copy's path, absolute and normal
    Standing standing = Standing::Nothing;
    std::string bytes;       // what the file (or the link's target) holds
    std::string linkTarget;  // for a link
    bool due = true;         // make it old enough that its feed is due (whole files only)
    bool replaced = false;   // the download's copy ends there
    std::string reason;      // else what follows "文件冲突: <path>"
};

struct CopyPathCase : CopyPathRow {
    int number = 0;  // its place in the table

    // Its feed on the server.
    std::string FeedPath() const { return "/feed" + std::to_string(number); }
    std::string Error() const { return replaced ? "" : "文件冲突: " + path + reason; }
};

inline std::string CaseCopy(const std::string& source, const std::string& entry) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree Type=\"rss\" BaseURL=\"" + source +
           "\"><TreeNode Title=\"" + entry + "\"/></Tree>\n";
}

// The cases for a data folder `data` and a folder `outside` beside it (both
// in the temporary folder); `url` gives the loopback address of a path.
template <typename Url>
std::vector<CopyPathCase> CopyPathCases(const TempDir& data, const TempDir& outside, Url url) {
    using Standing = CopyPathRow::Standing;
    const std::string beside = "../" + std::filesystem::path(outside.Path()).filename().string();
    const std::string handMade =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree Type=\"fav\">\n"
        "  <TreeNode Title=\"我的笔记\" Href=\"http://e.test/mine\"/>\n</Tree>\n";
    const std::string torn = "<?xml version=\"1.0\"?><Tree Type=\"rss\"><TreeNode Title=\"半";
    const std::string notACopy = " 不是下载的副本（可能是您自己的文件），没有覆盖";
    const std::string outsideReason = " 在数据文件夹之外，没有写入";
    const std::vector<CopyPathRow> rows = {
        {"nothing there yet", "新订阅", "", data.File("rss/新订阅.xml"), Standing::Nothing, "", "",
         true, true, ""},
        {"a temporary file of ours", "残留",
         "rss/.残留.xml.tmp-" + std::to_string(::getpid()) + "-7",
         data.File("rss/.残留.xml.tmp-" + std::to_string(::getpid()) + "-7"), Standing::File, torn,
         "", false, true, ""},
        {"a torn file in rss/", "撕裂", "", data.File("rss/撕裂.xml"), Standing::File,
         CaseCopy("http://other.test/feed", "别人的").substr(0, 70), "", false, true, ""},
        {"an empty file in url/", "空", "url/空.xml", data.File("url/空.xml"), Standing::File, "",
         "", false, true, ""},
        {"a file in rss/ that ends well but is not well-formed", "坏", "", data.File("rss/坏.xml"),
         Standing::File, "<Tree Type=\"rss\"><TreeNode Title=\"a\">", "", true, true, ""},
        {"a torn file outside rss/ and url/", "草稿", "fav/草稿.xml", data.File("fav/草稿.xml"),
         Standing::File, torn, "", false, false, notACopy},
        {"a copy of this same feed", "同源", "", data.File("rss/同源.xml"), Standing::File,
         "(same source)", "", true, true, ""},
        {"a copy of this same feed named by NodeSrc in fav/", "收藏里的副本", "fav/副本.xml",
         data.File("fav/副本.xml"), Standing::File, "(same source)", "", true, true, ""},
        {"a copy of another feed", "他源", "", data.File("rss/他源.xml"), Standing::File,
         CaseCopy("http://other.test/feed", "别人的条目"), "", true, false,
         " 保存的是另一个来源 http://other.test/feed 的内容，没有覆盖"},
        {"a favourites document of one's own named by NodeSrc", "我的笔记", "fav/mynotes.xml",
         data.File("fav/mynotes.xml"), Standing::File, handMade, "", true, false, notACopy},
        {"a document of one's own with a BaseURL", "我的网站", "fav/site.xml",
         data.File("fav/site.xml"), Standing::File,
         "<?xml version=\"1.0\"?><Tree Type=\"fav\" BaseURL=\"http://my.site.test/\">"
         "<TreeNode Title=\"首页\"/></Tree>",
         "", true, false, " 保存的是另一个来源 http://my.site.test/ 的内容，没有覆盖"},
        {"a document of one's own in rss/", "手写", "", data.File("rss/手写.xml"), Standing::File,
         handMade, "", true, false, notACopy},
        {"a document of one's own in url/", "手写网址", "url/手写.xml", data.File("url/手写.xml"),
         Standing::File, handMade, "", true, false, notACopy},
        {"a document of one's own with entities, in rss/", "实体", "", data.File("rss/实体.xml"),
         Standing::File,
         "<?xml version=\"1.0\"?>\n<!DOCTYPE Tree [<!ENTITY co \"公司\">]>\n"
         "<Tree Type=\"rss\"><TreeNode Title=\"&co;\"/></Tree>\n",
         "", true, false, notACopy},
        {"a symbolic link", "链接", "", data.File("rss/链接.xml"), Standing::Link, handMade,
         data.File("fav/链接目标.xml"), true, false, " 是一个符号链接，没有写入"},
        {"a copy of this feed outside the data folder, by an absolute NodeSrc", "绝对", "",
         outside.File("abs.xml"), Standing::File, "(same source)", "", true, false, outsideReason},
        {"a document outside the data folder, by a ../ NodeSrc", "上级", beside + "/rel.xml",
         outside.File("rel.xml"), Standing::File, handMade, "", true, false, outsideReason},
        {"a missing folder outside the data folder, by an absolute NodeSrc", "新文件夹", "",
         outside.File("made/abs.xml"), Standing::Nothing, "", "", true, false, outsideReason},
        {"a missing folder outside the data folder, by a ../ NodeSrc", "上级新文件夹",
         beside + "/made2/rel.xml", outside.File("made2/rel.xml"), Standing::Nothing, "", "", true,
         false, outsideReason},
    };
    std::vector<CopyPathCase> cases;
    for (const CopyPathRow& row : rows) {
        CopyPathCase& c = cases.emplace_back(CopyPathCase{row, static_cast<int>(cases.size())});
        if (c.bytes == "(same source)") c.bytes = CaseCopy(url(c.FeedPath()), "旧的条目");
        // An absolute NodeSrc is a file URL: a NodeSrc starting with "/" is
        // within the data folder.
        if (c.nodeSrc.empty() && c.path.rfind(outside.Path(), 0) == 0)
            c.nodeSrc = "file://" + c.path;
    }
    return cases;
}

inline void SetAgeOf(const std::string& path, long long seconds) {
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - seconds;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

inline void WriteAt(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// Puts what the case says at its path.
inline void Stand(const CopyPathCase& c) {
    using Standing = CopyPathCase::Standing;
    if (c.standing == Standing::File) {
        WriteAt(c.path, c.bytes);
        // A feed of an ordinary document is due after minutes.
        if (c.due) SetAgeOf(c.path, 5 * 60);
    } else if (c.standing == Standing::Link) {
        WriteAt(c.linkTarget, c.bytes);
        SetAgeOf(c.linkTarget, 5 * 60);
        std::filesystem::create_directories(std::filesystem::path(c.path).parent_path());
        ASSERT_EQ(::symlink(c.linkTarget.c_str(), c.path.c_str()), 0) << c.path;
    }
}

// The feed items of the cases, one per case, for index.xml.
template <typename Url>
std::string CaseItems(const std::vector<CopyPathCase>& cases, Url url) {
    std::string items;
    for (const CopyPathCase& c : cases) {
        items += "<TreeNode Title=\"" + c.title + "\" Rss=\"" + url(c.FeedPath()) + "\"" +
                 (c.nodeSrc.empty() ? std::string() : " NodeSrc=\"" + c.nodeSrc + "\"") + "/>";
    }
    return items;
}

// What is at the case's path after the download from `source`: the new copy
// when it was replaced, else exactly what stood there.
inline void ExpectOutcome(const CopyPathCase& c, const std::string& source) {
    using Standing = CopyPathCase::Standing;
    struct stat st {};
    if (c.replaced) {
        ASSERT_EQ(::lstat(c.path.c_str(), &st), 0) << "no copy at " << c.path;
        EXPECT_TRUE(S_ISREG(st.st_mode));
        const std::string copy = ReadFile(c.path);
        EXPECT_NE(copy.find("BaseURL=\"" + source + "\""), std::string::npos) << copy;
        EXPECT_NE(copy.find("头条" + c.FeedPath()), std::string::npos) << copy;
        return;
    }
    if (c.standing == Standing::Nothing) {
        EXPECT_NE(::lstat(c.path.c_str(), &st), 0) << "written: " << c.path;
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(c.path).parent_path()))
            << "a folder was made outside the data folder";
        return;
    }
    if (c.standing == Standing::Link) {
        ASSERT_EQ(::lstat(c.path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(std::filesystem::read_symlink(c.path).string(), c.linkTarget);
        EXPECT_EQ(ReadFile(c.linkTarget), c.bytes);
        return;
    }
    EXPECT_EQ(ReadFile(c.path), c.bytes);
}

// The names in `folder`, to show that nothing was added beside the data folder.
inline std::set<std::string> NamesIn(const std::string& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

}  // namespace testsupport
