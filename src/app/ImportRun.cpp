/*
 * Runs an import from reading the file to the line that sums it up, leaving the storing to the
 * ImportTarget it is given. Both entry points read and parse the file, refuse an empty result
 * before the target is touched, and turn what the target reports into a ModeOutcome. Guarded wraps
 * the whole run, so the import and document errors it knows become a status of 1 with a message.
 */
#include "app/ImportRun.h"

#include <cstdio>

#include "exchange/BookmarkHtml.h"
#include "exchange/ChromiumBookmarks.h"
#include "exchange/Opml.h"
#include "exchange/TreeExport.h"
#include "treedoc/Dom.h"

namespace app {

namespace {

ModeOutcome Failed(const std::string& reason) { return {1, {}, "vantiro: " + reason + "\n"}; }

template <typename... Numbers>
std::string Format(const char* format, Numbers... numbers) {
    // Holds 511 bytes and cuts off the rest, so text of unknown length, such as a path, is joined
    // on outside.
    char line[512];
    std::snprintf(line, sizeof line, format, numbers...);
    return line;
}

ModeOutcome IntoNewDocument(ImportTarget& target, const exchange::ImportResult& imported,
                            const std::string& fallbackTitle) {
    const std::string title = imported.title.empty() ? fallbackTitle : imported.title;
    exchange::ImportedDocument written;
    try {
        written = target.IntoNewDocument(title, imported.items);
    } catch (const dom::DomError& error) {
        return Failed(std::string("无法保存 index.xml：") + error.what());
    }
    // Counts the items as read from the file, not what the target wrote.
    const exchange::ItemCounts counts = exchange::CountItems(imported.items);
    return {0,
            written.path + Format("\t%d 个链接, %d 个订阅源, %d 个文件夹, %s\n", counts.links,
                                  counts.feeds, counts.folders,
                                  exchange::OmittedSummary(imported.omitted).c_str()),
            {}};
}

template <typename Body>
ModeOutcome Guarded(Body&& body) {
    try {
        // Exceptions of other types pass through to the caller.
        return body();
    } catch (const exchange::ExchangeError& error) {
        return Failed(error.what());
    } catch (const dom::DomError& error) {
        return Failed(error.what());
    }
}

}  // namespace

ModeOutcome RunImportOpml(const std::string& file, bool intoNews, ImportTarget& target) {
    return Guarded([&] {
        const exchange::ImportResult imported = exchange::ReadOpml(exchange::ReadImportFile(file));
        if (imported.items.empty()) return Failed("没有可导入的订阅源：" + file);
        if (!intoNews) return IntoNewDocument(target, imported, "导入的订阅");
        const std::optional<exchange::NewsImport> added = target.IntoNews(imported.items);
        if (!added) return Failed("index.xml 的第一个顶层项目不能放订阅源");
        exchange::Omitted omitted = imported.omitted;
        // Known only once the target has sorted the items, so it is filled into a copy of what the
        // reader left out.
        omitted.notFeeds = added->notFeeds;
        // The type is spelled out because a lambda cannot deduce its return type from a bare
        // braced list.
        return ModeOutcome{
            0,
            Format("已加入 %zu 个订阅源, %d 个已在新闻订阅中, %s\n", added->added.size(),
                   added->alreadyThere, exchange::OmittedSummary(omitted).c_str()),
            {}};
    });
}

ModeOutcome RunImportBookmarks(const std::string& file, ImportTarget& target) {
    return Guarded([&] {
        exchange::ImportResult imported =
            exchange::ReadBookmarkFile(exchange::ReadImportFile(file));
        if (imported.items.empty()) return Failed("没有可导入的书签：" + file);
        // Browsers title their files "Bookmarks"; our own name says what it is.
        imported.title.clear();
        // With the title cleared, IntoNewDocument uses this fallback.
        return IntoNewDocument(target, imported, "导入的书签");
    });
}

}  // namespace app
