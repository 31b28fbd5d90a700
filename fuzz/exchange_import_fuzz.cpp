// libFuzzer target: any bytes as a file to import or a page to look feeds up
// in. The first byte picks the reader (OPML, bookmark HTML or JSON, feed
// discovery, feed identity). Whatever an import yields must make a tree
// document that loads back: no reader may pass on nesting or text that our
// own documents cannot hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "exchange/ChromiumBookmarks.h"
#include "exchange/FeedDiscovery.h"
#include "exchange/Opml.h"
#include "exchange/TreeImport.h"
#include "treedoc/Dom.h"

namespace {

void MustLoadBack(const exchange::ImportResult& result) {
    dom::Document doc = dom::Document::Create();
    if (!doc.LoadXml("<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree Type=\"fav\"/>"))
        std::abort();
    exchange::AppendTreeNodes(doc.DocumentElement(), result.items);
    dom::Document again = dom::Document::Create();
    if (!again.LoadXml(doc.Serialize())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool initialized = [] {
        dom::InitializeDomService();
        return true;
    }();
    (void)initialized;
    if (size == 0) return 0;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        switch (data[0] % 4) {
            case 0:
                MustLoadBack(exchange::ReadOpml(input));
                break;
            case 1:
                MustLoadBack(exchange::ReadBookmarkFile(input));
                break;
            case 2:
                for (const auto& link : exchange::AnnouncedFeeds(input, "http://127.0.0.1/a/b")) {
                    if (link.url.rfind("http", 0) != 0) std::abort();
                }
                break;
            default:
                exchange::IdentifyFeed(input);
                break;
        }
    } catch (const exchange::ExchangeError&) {
        // A clear refusal is a right answer.
    }
    return 0;
}
