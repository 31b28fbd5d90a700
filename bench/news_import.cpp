// Subscribing in bulk, each step in a child process of its own, with wall
// time, peak memory and the ratio to the favourites import of the same file:
//   an OPML of N feeds imported by `--import-opml --into fav` (a new
//   favourites document), the work every other figure is compared with;
//   the same file `--into news` (新闻订阅), where every feed is checked
//   against the whole branch for its address and its copy's name;
//   the same file into 新闻订阅 again, every feed already there;
//   an OPML of N feeds that all have one title, into 新闻订阅 (each gets a
//   number);
//   订阅's look-up of a page on 127.0.0.1 that announces N feeds.
// N is 10 000 and 100 000, and --max-feeds N adds one more size.
//
// Usage: bench_news_import [--max-feeds N]

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "MeasureInChild.h"
#include "app/CliModes.h"
#include "exchange/FeedLookup.h"
#include "support/LocalHttpServer.h"
#include "treedoc/Dom.h"
#include "treedoc/Fetch.h"
#include "treedoc/ProgramDirectory.h"

namespace {

namespace fs = std::filesystem;
using benchsupport::InChild;
using benchsupport::Measured;

std::string Opml(long feeds, bool oneTitle) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><opml version=\"2.0\"><head><title>订阅"
        "</title></head><body>";
    for (long i = 0; i < feeds; ++i) {
        if (i % 100 == 0) out += (i ? "</outline>" : "") + std::string("<outline text=\"组\">");
        out += "<outline type=\"rss\" text=\"" +
               (oneTitle ? std::string("Blog") : "源 " + std::to_string(i)) +
               "\" xmlUrl=\"https://e.test/feed/" + std::to_string(i) +
               "\" htmlUrl=\"https://e.test/\"/>";
    }
    return out + "</outline></body></opml>";
}

std::string PageAnnouncing(long feeds) {
    std::string out = "<!DOCTYPE html><html><head><title>很多源</title>\n";
    for (long i = 0; i < feeds; ++i) {
        out += "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/f/" +
               std::to_string(i) + "\" title=\"源 " + std::to_string(i) + "\">\n";
    }
    return out + "</head><body></body></html>";
}

// A fresh copy of the default data, to import into.
fs::path FreshData(const fs::path& work, const std::string& name) {
    const fs::path dir = work / name;
    fs::remove_all(dir);
    fs::copy(VANTIRO_SOURCE_DATA_DIR, dir, fs::copy_options::recursive);
    return dir;
}

// The import mode as `vantiro --data-dir DIR --import-opml FILE` runs it.
bool ImportInto(const fs::path& data, const fs::path& opml, bool intoNews) {
    if (::chdir(data.c_str()) != 0 || !std::freopen("/dev/null", "w", stdout)) return false;
    treedoc::SetProgramDirectory(data.string());
    return app::RunImportOpmlMode(opml.string(), intoNews) == 0;
}

// `text` padded with spaces to `columns` on a terminal, where a Chinese
// character takes two.
std::string Padded(const std::string& text, size_t columns) {
    size_t width = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80) continue;
        width += c >= 0xE0 ? 2 : 1;
    }
    return text + std::string(width < columns ? columns - width : 0, ' ');
}

void Print(const std::string& what, const Measured& m, double base) {
    std::printf("%s %8.3f s %8.1f MB peak %6.1fx%s\n", Padded(what, 52).c_str(), m.seconds,
                m.peakKb / 1024.0, base > 0 ? m.seconds / base : 0.0, m.ok ? "" : "  FAILED");
}

}  // namespace

int main(int argc, char** argv) {
    long maxFeeds = 100000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--max-feeds") == 0)
            maxFeeds = std::strtol(argv[i + 1], nullptr, 10);
    }
    dom::InitializeDomService();
    const fs::path work =
        fs::temp_directory_path() / ("vantiro-bench-news-" + std::to_string(::getpid()));
    fs::create_directories(work);
    testsupport::LocalHttpServer server;

    std::vector<long> sizes = {10000L, 100000L};
    if (maxFeeds != 10000 && maxFeeds != 100000) sizes.push_back(maxFeeds);
    for (long feeds : sizes) {
        if (feeds > maxFeeds) continue;
        std::printf("--- %ld feeds\n", feeds);
        const fs::path opml = work / "feeds.opml";
        const fs::path oneTitle = work / "one-title.opml";
        {
            FILE* f = std::fopen(opml.c_str(), "w");
            const std::string text = Opml(feeds, false);
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
            f = std::fopen(oneTitle.c_str(), "w");
            const std::string same = Opml(feeds, true);
            std::fwrite(same.data(), 1, same.size(), f);
            std::fclose(f);
        }
        const fs::path fav = FreshData(work, "fav");
        const Measured base = InChild([&] { return ImportInto(fav, opml, false); });
        Print("OPML into a new favourites document (--into fav)", base, base.seconds);

        const fs::path news = FreshData(work, "news");
        Print("OPML into 新闻订阅 (--into news)",
              InChild([&] { return ImportInto(news, opml, true); }), base.seconds);
        // The child wrote into `news`; the same file again finds every feed there.
        Print("the same again, every feed already in 新闻订阅",
              InChild([&] { return ImportInto(news, opml, true); }), base.seconds);
        const fs::path same = FreshData(work, "same");
        Print("OPML of feeds of one title into 新闻订阅",
              InChild([&] { return ImportInto(same, oneTitle, true); }), base.seconds);

        const std::string page = PageAnnouncing(feeds);
        server.Route("/page", {200, "text/html; charset=utf-8", page});
        const std::string url = server.Url("/page");
        const Measured lookup = InChild([&] {
            const exchange::FeedLookup found =
                exchange::LookUpFeeds(url, dom::DefaultFetchLimits());
            return found.choices.size() == static_cast<size_t>(feeds);
        });
        Print("订阅 look-up of a page announcing them (" + std::to_string(page.size() / 1048576) +
                  " MB)",
              lookup, base.seconds);
    }
    fs::remove_all(work);
    return 0;
}
