// vantiro --import-opml / --export-opml / --import-bookmarks /
// --export-bookmarks: the tree's feeds and bookmarks in and out of other
// programs' files, without a window.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "app/CliModes.h"
#include "exchange/BookmarkHtml.h"
#include "exchange/ChromiumBookmarks.h"
#include "exchange/Opml.h"
#include "exchange/TreeExport.h"
#include "exchange/TreeImport.h"
#include "treedoc/DomFiles.h"
#include "treedoc/ProgramDirectory.h"

namespace app {

namespace {

const char* const kIndex = "index.xml";

// Returns the exit status 1, so a caller can print the reason and leave in one statement.
int Fail(const std::string& reason) {
    std::fprintf(stderr, "vantiro: %s\n", reason.c_str());
    return 1;
}

// A new favourites document of the imported items, linked at the end of
// index.xml. The document is written first: when index.xml cannot be saved
// the new file goes again and the tree is as it was.
int ImportIntoNewDocument(const exchange::ImportResult& imported,
                          const std::string& fallbackTitle) {
    // Loaded before anything is written, so an exception here leaves no new document behind.
    dom::Document index = exchange::LoadTreeDocumentForExport(kIndex);
    const std::string title = imported.title.empty() ? fallbackTitle : imported.title;
    const exchange::ImportedDocument written =
        exchange::WriteImportedDocument(treedoc::ProgramDirectory(), title, imported.items);
    // Caught here and not left to Guarded, because only this scope knows the path of the file that
    // has to be removed.
    try {
        exchange::LinkDocument(index, written);
        index.Save(index.Url());
    } catch (const dom::DomError& error) {
        ::unlink(written.path.c_str());
        return Fail(std::string("无法保存 index.xml：") + error.what());
    }
    const exchange::ItemCounts counts = exchange::CountItems(imported.items);
    std::printf("%s\t%d 个链接, %d 个订阅源, %d 个文件夹, %s\n", written.path.c_str(), counts.links,
                counts.feeds, counts.folders, exchange::OmittedSummary(imported.omitted).c_str());
    return 0;
}

bool Exists(const std::string& path) {
    // Any failure of stat, an empty path included, counts as not there; a folder counts as
    // existing.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Runs the body of a mode and turns the two expected exception types into a printed reason and
// status 1. Other exceptions pass through. Each return in a body must be an int, since the
// lambda's type is deduced from them.
template <typename Body>
int Guarded(Body&& body) {
    try {
        return body();
    } catch (const exchange::ExchangeError& error) {
        return Fail(error.what());
    } catch (const dom::DomError& error) {
        return Fail(error.what());
    }
}

}  // namespace

std::string AbsoluteFromHere(const std::string& path) {
    if (path.empty()) return path;
    std::error_code ignored;
    // Must be called while the working directory is still the user's: feeds.opml typed in /home/u
    // becomes /home/u/feeds.opml, but after the data folder is entered it would point in there.
    // The file need not exist.
    return std::filesystem::absolute(path, ignored).string();
}

int RunImportOpmlMode(const std::string& file, bool intoNews) {
    return Guarded([&] {
        const exchange::ImportResult imported = exchange::ReadOpml(exchange::ReadImportFile(file));
        // Nothing has been loaded or changed yet, so an empty import leaves the tree untouched.
        if (imported.items.empty()) return Fail("没有可导入的订阅源：" + file);
        if (!intoNews) return ImportIntoNewDocument(imported, "导入的订阅");

        dom::Document index = exchange::LoadTreeDocumentForExport(kIndex);
        const dom::Node news = exchange::NewsFeedParent(exchange::NewsNode(index));
        if (!news) return Fail("index.xml 的第一个顶层项目不能放订阅源");
        const exchange::NewsImport added = exchange::AddFeedsToNews(news, imported.items);
        // The document is taken from the node that received the feeds, so the save goes to the
        // document that holds them without assuming it is `index`.
        const dom::Document saved = news.OwnerDocument();
        // When every feed was already there, nothing is written and the mode still succeeds with a
        // count of 0.
        if (!added.added.empty()) saved.Save(saved.Url());
        // Joins two sources in one summary: what the reader left out of the file, and the items
        // AddFeedsToNews turned down as not being feeds.
        exchange::Omitted omitted = imported.omitted;
        omitted.notFeeds = added.notFeeds;
        std::printf("已加入 %zu 个订阅源, %d 个已在新闻订阅中, %s\n", added.added.size(),
                    added.alreadyThere, exchange::OmittedSummary(omitted).c_str());
        return 0;
    });
}

int RunExportOpmlMode(const std::string& file) {
    return Guarded([&] {
        const dom::Document index = exchange::LoadTreeDocumentForExport(kIndex);
        const auto feeds = exchange::FeedsOnly(exchange::ReadTreeItems(index));
        // The OPML text is built in full before the write begins, so an exception while building
        // it leaves an existing file as it was.
        dom::WriteFileAtomically(file, exchange::WriteOpml("Vantiro 订阅", feeds));
        std::printf("%d 个订阅源已写入 %s\n", exchange::CountItems(feeds).feeds, file.c_str());
        return 0;
    });
}

int RunImportBookmarksMode(const std::string& file) {
    return Guarded([&] {
        exchange::ImportResult imported =
            exchange::ReadBookmarkFile(exchange::ReadImportFile(file));
        if (imported.items.empty()) return Fail("没有可导入的书签：" + file);
        // Browsers title their files "Bookmarks"; our own name says what it is.
        imported.title.clear();
        // The cleared title makes ImportIntoNewDocument use the fallback given here.
        return ImportIntoNewDocument(imported, "导入的书签");
    });
}

int RunExportBookmarksMode(const std::string& documentFromHere, const std::string& document,
                           const std::string& file) {
    return Guarded([&] {
        // For fav/a.xml typed in /home/u, /home/u/fav/a.xml is tried first; if it is absent, the
        // name is used as typed. That second choice is not checked here, so a missing document
        // shows up in the load below.
        const std::string location = Exists(documentFromHere) ? documentFromHere : document;
        const dom::Document doc = exchange::LoadTreeDocumentForExport(location);
        const auto items = exchange::ReadTreeItems(doc);
        dom::WriteFileAtomically(file, exchange::WriteBookmarkHtml("书签", items));
        const exchange::ItemCounts counts = exchange::CountItems(items);
        std::printf("%d 个链接, %d 个订阅源, %d 个文件夹已写入 %s\n", counts.links, counts.feeds,
                    counts.folders, file.c_str());
        return 0;
    });
}

}  // namespace app
