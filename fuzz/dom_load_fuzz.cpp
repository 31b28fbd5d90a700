// libFuzzer target: any bytes as a document from the network, walked the way
// the tree and the feed conversion walk it, then saved and loaded again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "treedoc/Dom.h"
#include "treedoc/TreeFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool initialized = [] {
        dom::InitializeDomService();
        return true;
    }();
    (void)initialized;
    dom::Document doc = dom::Document::Create();
    if (!doc.LoadBytes(std::string(reinterpret_cast<const char*>(data), size), "http://127.0.0.1/f")) {
        return 0;
    }
    for (const dom::Node& item : doc.GetElementsByTagName("item")) {
        for (dom::Node c = item.FirstChild(); c; c = c.NextSibling()) (void)c.Text();
    }
    const dom::Node root = doc.DocumentElement();
    for (dom::Node n = root.FirstChild(); n; n = n.NextSibling()) {
        (void)treedoc::GetNodeAttribute(n, "Title");
        (void)treedoc::GetNodeDescription(n);
    }
    // What a save writes loads again: a kept entity reference is never left
    // without its declaration.
    const std::string saved = doc.Serialize();
    dom::Document again = dom::Document::Create();
    if (!again.LoadBytes(saved, "http://127.0.0.1/f")) __builtin_trap();
    return 0;
}
