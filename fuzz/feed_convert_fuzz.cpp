// libFuzzer target: any bytes as a feed's reply, with a Content-Type taken
// from the input's first line, through the whole converter (encoding, the
// strict and the lenient reading, JSON Feed, the writer). Whatever it writes
// must load back as a tree document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "feeds/FeedConverter.h"
#include "treedoc/Dom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool initialized = [] {
        dom::InitializeDomService();
        return true;
    }();
    (void)initialized;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    feeds::FeedSource source;
    if (newline != std::string::npos && newline < 80) {
        source.httpContentType = input.substr(0, newline);
        source.bytes = input.substr(newline + 1);
    } else {
        source.bytes = input;
    }
    source.url = "http://127.0.0.1/feed";
    feeds::FeedLimits limits;
    limits.maxEntries = 50;
    limits.maxTitleChars = 64;
    limits.maxDescriptionBytes = 1024;
    const feeds::ConvertedFeed converted = feeds::ConvertFeed(source, limits);
    if (!converted.ok) return 0;
    dom::Document copy = dom::Document::Create();
    if (!copy.LoadXml(converted.document)) std::abort();
    if (copy.DocumentElement().Name() != "Tree") std::abort();
    return 0;
}
