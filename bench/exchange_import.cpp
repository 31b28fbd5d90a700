// Importing big files from other programs, each step in a child process of
// its own, with wall time and peak memory:
//   bookmark HTML: a bare libxml2 HTML parse, then our reader plus the new
//   favourites document it writes;
//   Chromium's Bookmarks JSON: a bare nlohmann parse, then our reader and
//   write, of folders of 100 and of one folder holding every bookmark;
//   OPML: our reader and write.
// Files of 10 000 and 100 000 entries, and one near the 64 MiB import cap.
//
// Usage: bench_exchange_import [--max-entries N]

#include <libxml/HTMLparser.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "MeasureInChild.h"
#include "exchange/BookmarkHtml.h"
#include "exchange/ChromiumBookmarks.h"
#include "exchange/Opml.h"
#include "exchange/TreeImport.h"
#include "treedoc/Dom.h"

namespace {

using benchsupport::InChild;
using benchsupport::Measured;

// Folders of 100 bookmarks each, Chinese titles, as browsers write them.
std::string BookmarkHtml(long entries) {
    // Needs at least one entry, since the return closes a folder whether or not the loop opened
    // one. For 250 entries, folders open at 0, 100 and 200; the loop closes the first two and the
    // return closes the third, then the outer list.
    std::string out =
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" "
        "CONTENT=\"text/html; charset=UTF-8\">\n<TITLE>Bookmarks</TITLE>\n<DL><p>\n";
    for (long i = 0; i < entries; ++i) {
        if (i % 100 == 0) {
            // Entry 0 has no earlier folder to close.
            if (i) out += "    </DL><p>\n";
            out += "    <DT><H3 ADD_DATE=\"1703221200\">文件夹 " + std::to_string(i / 100) +
                   "</H3>\n    <DL><p>\n";
        }
        out += "        <DT><A HREF=\"https://e.test/page/" + std::to_string(i) +
               "\" ADD_DATE=\"1703221200\">书签 " + std::to_string(i) + "</A>\n";
    }
    return out + "    </DL><p>\n</DL><p>\n";
}

// Every bookmark in one folder, as a long-kept bookmark bar has them.
std::string ChromiumJsonOneFolder(long entries) {
    std::string out =
        "{\"roots\": {\"bookmark_bar\": {\"name\": \"书签栏\", \"type\": \"folder\", \"children\": "
        "[";
    for (long i = 0; i < entries; ++i) {
        // The std::string wrapper is needed because the conditional yields a plain char pointer,
        // which cannot be added to a literal.
        out += std::string(i ? "," : "") + "{\"name\": \"书签 " + std::to_string(i) +
               "\", \"type\": \"url\", \"url\": \"https://e.test/page/" + std::to_string(i) + "\"}";
    }
    return out + "]}}, \"version\": 1}";
}

std::string ChromiumJson(long entries) {
    std::string out =
        "{\"roots\": {\"bookmark_bar\": {\"name\": \"书签栏\", \"type\": \"folder\", \"children\": "
        "[";
    // Commas go before an element, never after it, because JSON allows no trailing comma. Entry 0
    // opens a folder with none, entries 1 to 99 each put one before themselves, and entry 100
    // closes the first folder with "]}," and opens the next.
    for (long i = 0; i < entries; ++i) {
        if (i % 100 == 0) {
            if (i) out += "]},";
            out += "{\"name\": \"文件夹 " + std::to_string(i / 100) +
                   "\", \"type\": \"folder\", \"children\": [";
        } else {
            out += ",";
        }
        out += "{\"name\": \"书签 " + std::to_string(i) +
               "\", \"type\": \"url\", \"url\": \"https://e.test/page/" + std::to_string(i) +
               "\", \"date_added\": \"13349694000000000\"}";
    }
    // Closes, from the inside out, the last folder, the bookmark bar and the roots object, then
    // adds the version beside roots.
    return out + "]}]}}, \"version\": 1}";
}

std::string Opml(long entries) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><opml "
        "version=\"2.0\"><head><title>t</title></head><body>";
    for (long i = 0; i < entries; ++i) {
        // A group is closed only when the next one opens, so the last is left for the return to
        // close.
        if (i % 100 == 0) out += (i ? "</outline>" : "") + std::string("<outline text=\"组\">");
        out += "<outline type=\"rss\" text=\"源 " + std::to_string(i) +
               "\" xmlUrl=\"https://e.test/feed/" + std::to_string(i) +
               "\" htmlUrl=\"https://e.test/\"/>";
    }
    return out + "</outline></body></opml>";
}

// Called in the forked child, so the imported items vanish with it and only the written document
// stays on disk. An import that yields no items returns false, which Print shows as FAILED.
bool ImportAndWrite(const exchange::ImportResult& result, const std::string& dataDir) {
    exchange::WriteImportedDocument(dataDir, "bench", result.items);
    return !result.items.empty();
}

void Print(const std::string& what, size_t bytes, const Measured& m) {
    std::printf("%-38s %8.1f MB file %8.3f s %8.1f MB peak%s\n", what.c_str(), bytes / 1048576.0,
                m.seconds, m.peakKb / 1024.0, m.ok ? "" : "  FAILED");
}

}  // namespace

int main(int argc, char** argv) {
    long maxEntries = 520000;  // about 64 MiB of bookmark HTML
    // Arguments are taken in pairs: an unknown option is skipped together with its value, and a
    // last option without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--max-entries") == 0)
            maxEntries = std::strtol(argv[i + 1], nullptr, 10);
    }
    // Done once before any fork, so each child inherits the initialised state and no step's time
    // includes it.
    dom::InitializeDomService();
    // The process id keeps benchmarks running at the same time out of each other's folders.
    const std::filesystem::path dataDir = std::filesystem::temp_directory_path() /
                                          ("vantiro-bench-exchange-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dataDir / "fav");

    for (long entries : {10000L, 100000L, maxEntries}) {
        // With --max-entries 50000 this runs 10000, skips 100000 and ends with 50000; with 5000
        // only that one size runs.
        if (entries > maxEntries) continue;
        std::printf("--- %ld entries\n", entries);
        // Built in the parent, outside the timed step. The child reads its inherited copy, and
        // capturing by reference is enough because InChild waits for the child to end.
        const std::string html = BookmarkHtml(entries);
        Print("bookmark HTML, bare libxml2 parse", html.size(), InChild([&] {
                  htmlDocPtr doc = htmlReadMemory(
                      html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                      HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                          HTML_PARSE_NONET | HTML_PARSE_COMPACT);
                  // Taken before the tree is freed; xmlFreeDoc accepts null. Freeing counts
                  // towards the measured time.
                  const bool ok = doc != nullptr;
                  xmlFreeDoc(doc);
                  return ok;
              }));
        Print("bookmark HTML, read + write document", html.size(), InChild([&] {
                  return ImportAndWrite(exchange::ReadBookmarkHtml(html), dataDir.string());
              }));
        const std::string json = ChromiumJson(entries);
        // Malformed input makes parse throw; nothing catches it in the child, which then aborts,
        // and InChild reports the step as not ok.
        Print("Bookmarks JSON, bare parse", json.size(),
              InChild([&] { return !nlohmann::json::parse(json).is_null(); }));
        Print("Bookmarks JSON, read + write document", json.size(), InChild([&] {
                  return ImportAndWrite(exchange::ReadChromiumBookmarks(json), dataDir.string());
              }));
        const std::string flat = ChromiumJsonOneFolder(entries);
        Print("Bookmarks JSON, one folder, read+write", flat.size(), InChild([&] {
                  return ImportAndWrite(exchange::ReadChromiumBookmarks(flat), dataDir.string());
              }));
        const std::string opml = Opml(entries);
        Print("OPML, read + write document", opml.size(),
              InChild([&] { return ImportAndWrite(exchange::ReadOpml(opml), dataDir.string()); }));
    }
    // The children leave their documents here, so the parent removes the folder after the last
    // step.
    std::filesystem::remove_all(dataDir);
    return 0;
}
