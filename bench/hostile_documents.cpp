// Loading local tree documents that try to cost time or memory, against an
// ordinary big one, each in a child process of its own:
//   an ordinary document of many described items (what loading costs),
//   one with small internal entities used in every title (accepted),
//   references that expand to just under the document's bound (accepted),
//   the billion laughs and a quadratic blow-up (refused before expanding),
//   one text node of N MB (refused at 10 MB of text).
// Prints wall time, peak memory and what the load said; a document that
// loads is also read (every title) and serialised, as the tree and a save do.
//
// Usage: bench_hostile_documents [--text-megabytes N] [--items N]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "treedoc/Dom.h"

namespace {

// What the parent learns about one child. A failed pipe gives these defaults; a child that ends
// before it writes leaves only the outcome empty, because its time and memory are still collected.
struct Measured {
    double seconds = 0;
    long peakKb = 0;
    std::string outcome;
};

// Loads `path` in a child; the child's peak memory is its own.
Measured LoadInChild(const std::string& path) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        dom::Document doc = dom::Document::Create();
        std::string said;
        if (doc.Load(path)) {
            // Reading expands kept entity references again, so what the tree
            // reads and a save writes are part of the cost.
            size_t titleBytes = 0;
            for (const dom::Node& item : doc.GetElementsByTagName("TreeNode")) {
                titleBytes += item.GetAttribute("Title").size();
            }
            said = "loaded, titles read " + std::to_string(titleBytes / 1024) + " KiB, saved " +
                   std::to_string(doc.Serialize().size() / 1024) + " KiB";
        } else {
            said = "refused: " + doc.GetParseError().reason;
        }
        (void)!::write(pipeFds[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    Measured m;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) m.outcome.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peakKb = usage.ru_maxrss;
    return m;
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

const char* const kHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// The stream is closed when this returns, so main can take the file's full size and the child
// reads it whole.
void Write(const std::string& path, const std::function<void(std::ofstream&)>& body) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    body(out);
}

}  // namespace

int main(int argc, char** argv) {
    long textMegabytes = 1000;
    int items = 300000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--text-megabytes") == 0) textMegabytes = std::atol(argv[i + 1]);
        if (std::strcmp(argv[i], "--items") == 0) items = std::atoi(argv[i + 1]);
    }
    dom::InitializeDomService();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("vantiro-bench-hostile-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);

    struct Case {
        std::string name;
        std::function<void(std::ofstream&)> body;
    };
    const Case cases[] = {
        {std::to_string(items) + " described items",
         [items](std::ofstream& out) {
             out << kHead << "<Tree Type=\"fav\">\n";
             for (int i = 0; i < items; ++i) {
                 out << "<TreeNode Title=\"条目 " << i << "\" Href=\"http://127.0.0.1:9/" << i
                     << "\"><Desc>描述 " << i << " 一些文字</Desc></TreeNode>\n";
             }
             out << "</Tree>\n";
         }},
        {std::to_string(items) + " titles using entities",
         [items](std::ofstream& out) {
             out << kHead << "<!DOCTYPE Tree [<!ENTITY site \"本地站\"><!ENTITY sep \" - \">]>"
                 << "<Tree Type=\"fav\">\n";
             for (int i = 0; i < items; ++i) {
                 out << "<TreeNode Title=\"&site;&sep;" << i << "\"/>\n";
             }
             out << "</Tree>\n";
         }},
        {"references up to the 4 MiB bound",
         [](std::ofstream& out) {
             out << kHead << "<!DOCTYPE Tree [<!ENTITY big \"" << std::string(64 * 1024, 'b')
                 << "\">]><Tree Type=\"fav\">" << Repeat("<TreeNode Title=\"&big;\"/>", 63)
                 << "</Tree>";
         }},
        {"billion laughs",
         [](std::ofstream& out) {
             out << kHead << "<!DOCTYPE Tree [<!ENTITY e0 \"lol\">";
             for (int i = 1; i <= 9; ++i) {
                 out << "<!ENTITY e" << i << " \"" << Repeat("&e" + std::to_string(i - 1) + ";", 10)
                     << "\">";
             }
             out << "]><Tree><TreeNode Title=\"&e9;\"/></Tree>";
         }},
        {"quadratic blow-up (60 KB x 100 000)",
         [](std::ofstream& out) {
             out << kHead << "<!DOCTYPE Tree [<!ENTITY q \"" << std::string(60000, 'q')
                 << "\">]><Tree>" << Repeat("<TreeNode Title=\"&q;\"/>", 100000) << "</Tree>";
         }},
        {"one text of " + std::to_string(textMegabytes) + " MB",
         [textMegabytes](std::ofstream& out) {
             out << kHead << "<Tree Type=\"fav\"><TreeNode><Desc>";
             const std::string megabyte(1000000, 'a');
             for (long i = 0; i < textMegabytes; ++i) out << megabyte;
             out << "</Desc></TreeNode></Tree>";
         }},
    };
    for (const Case& c : cases) {
        const std::string path = (dir / "doc.xml").string();
        Write(path, c.body);
        const auto size = std::filesystem::file_size(path);
        const Measured m = LoadInChild(path);
        std::printf("%-40s %9.1f MB file %8.3f s %9.1f MB peak  %s\n", c.name.c_str(),
                    size / 1048576.0, m.seconds, m.peakKb / 1024.0, m.outcome.c_str());
        std::filesystem::remove(path);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
