// A remote tree document at the download cap (64 MiB of small items), as a
// download saves it, measured in one run:
//   (a) a bare libxml2 DOM parse of the bytes,
//   (b) the cut-down copy the download writes (at most MaxRemoteItems items),
//   (c) loading that copy back, as the tree does when the item is expanded.
// Each runs in a child process of its own; prints wall time and peak memory.
//
// Usage: bench_remote_tree [--megabytes N] [--max-items N]

#include <libxml/parser.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "MeasureInChild.h"
#include "feeds/RemoteTree.h"
#include "treedoc/Dom.h"
#include "treedoc/DomFiles.h"

namespace {

using benchsupport::InChild;
using benchsupport::Measured;

std::string Document(size_t bytes, long& items) {
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree Type=\"fav\">";
    items = 0;
    while (text.size() + 64 < bytes) {
        text += "<TreeNode Title=\"" + std::to_string(items) + "\" Href=\"http://e.test/\"/>";
        ++items;
    }
    return text + "</Tree>";
}

void Print(const char* what, const Measured& m) {
    std::printf("%-44s %8.3f s %8.1f MB%s\n", what, m.seconds, m.peakKb / 1024.0, m.ok ? "" : "  FAILED");
}

}  // namespace

int main(int argc, char** argv) {
    size_t megabytes = 64;
    long maxItems = feeds::RemoteTreeLimits{}.maxItems;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--megabytes") == 0) megabytes = std::strtoul(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--max-items") == 0) maxItems = std::strtol(argv[i + 1], nullptr, 10);
    }
    dom::InitializeDomService();
    long items = 0;
    const std::string bytes = Document(megabytes << 20, items);
    const std::string copyPath =
        (std::filesystem::temp_directory_path() / ("vantiro-bench-remote-" + std::to_string(::getpid()) + ".xml")).string();
    std::printf("remote tree document: %.1f MB, %ld items; copies keep %ld\n", bytes.size() / 1048576.0,
                items, maxItems);

    Print("(a) bare libxml2 parse", InChild([&] {
              xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                            XML_PARSE_NONET);
              const bool ok = doc != nullptr;
              xmlFreeDoc(doc);
              return ok;
          }));
    Print("(b) cut-down copy written", InChild([&] {
              feeds::RemoteTreeLimits limits;
              limits.maxItems = maxItems;
              const feeds::RemoteTreeCopy copy =
                  feeds::CutDownRemoteTree({bytes, "http://127.0.0.1/tree.xml", "", ""}, limits);
              if (!copy.ok) return false;
              dom::SaveOptions options;
              options.durable = false;
              dom::WriteFileAtomically(copyPath, copy.document, options);
              std::printf("    kept %ld items, left out %ld, copy %.1f MB\n", copy.itemCount, copy.omittedCount,
                          copy.document.size() / 1048576.0);
              std::fflush(stdout);
              return true;
          }));
    Print("(c) the copy loaded back", InChild([&] {
              dom::Document doc = dom::Document::Create();
              return doc.Load(copyPath);
          }));
    std::filesystem::remove(copyPath);
    return 0;
}
