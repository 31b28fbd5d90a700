// vantiro --import-opml / --export-opml / --import-bookmarks /
// --export-bookmarks: the tree's feeds and bookmarks in and out of other
// programs' files, without a window.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "app/CliModes.h"
#include "app/ImportRun.h"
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

int Fail(const std::string& reason) {
    std::fprintf(stderr, "vantiro: %s\n", reason.c_str());
    return 1;
}

// The documents on disk, for a mode that runs alone.
class FilesImportTarget : public ImportTarget {
public:
    std::optional<exchange::NewsImport> IntoNews(
        const std::vector<exchange::ExchangeItem>& items) override {
        dom::Document index = exchange::LoadTreeDocumentForExport(kIndex);
        const dom::Node news = exchange::NewsFeedParent(exchange::NewsNode(index));
        if (!news) return std::nullopt;
        exchange::NewsImport added = exchange::AddFeedsToNews(news, items);
        const dom::Document saved = news.OwnerDocument();
        if (!added.added.empty()) saved.Save(saved.Url());
        return added;
    }

    // The document is written first: when index.xml cannot be saved the new
    // file goes again and the tree is as it was.
    exchange::ImportedDocument IntoNewDocument(
        const std::string& title, const std::vector<exchange::ExchangeItem>& items) override {
        dom::Document index = exchange::LoadTreeDocumentForExport(kIndex);
        const exchange::ImportedDocument written =
            exchange::WriteImportedDocument(treedoc::ProgramDirectory(), title, items);
        try {
            exchange::LinkDocument(index, written);
            index.Save(index.Url());
        } catch (const dom::DomError&) {
            ::unlink(written.path.c_str());
            throw;
        }
        return written;
    }
};

int Print(const ModeOutcome& outcome) {
    std::fputs(outcome.out.c_str(), stdout);
    std::fputs(outcome.err.c_str(), stderr);
    return outcome.status;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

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
    return std::filesystem::absolute(path, ignored).string();
}

int RunImportOpmlMode(const std::string& file, bool intoNews) {
    FilesImportTarget files;
    return Print(RunImportOpml(file, intoNews, files));
}

int RunExportOpmlMode(const std::string& file) {
    return Guarded([&] {
        const dom::Document index = exchange::LoadTreeDocumentForExport(kIndex);
        const auto feeds = exchange::FeedsOnly(exchange::ReadTreeItems(index));
        dom::WriteFileAtomically(file, exchange::WriteOpml("Vantiro 订阅", feeds));
        std::printf("%d 个订阅源已写入 %s\n", exchange::CountItems(feeds).feeds, file.c_str());
        return 0;
    });
}

int RunImportBookmarksMode(const std::string& file) {
    FilesImportTarget files;
    return Print(RunImportBookmarks(file, files));
}

int RunExportBookmarksMode(const std::string& documentFromHere, const std::string& document,
                           const std::string& file) {
    return Guarded([&] {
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
