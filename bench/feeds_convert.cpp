// Feed conversion and the headline refresh, measured in one run:
//   (a) a bare libxml2 parse (a DOM; xmllint --noout when it is installed, as
//       its own process) of each generated feed: 1 000 to 100 000
//       items, a 50 MB feed, and a feed at the 64 MiB cap of millions of
//       empty items,
//   (b) `vantiro --convert` of the same feed, as a separate process (the
//       streaming converter, keeping the default 5 000 entries),
//   (w) the 50 MB feed with every entry kept (MaxFeedEntries raised): the
//       converter against `xmllint --noout`, interleaved, median time and
//       peak memory of --whole-runs runs each, and their ratios (goals
//       1.2x the time and 0.5x the peak memory),
//   (c) `vantiro --refresh` of 200 feeds x 50 items served from 127.0.0.1,
//   (d) in-process: ConvertFeed of a 1-item feed against xmlReadMemory of it,
//   (e) whole processes, fork + exec to exit, median of many runs: `vantiro
//       --convert` of the 1-item feed against `xmllint --noout` of it (the
//       floor) and the 10 ms goal; the same feed from 127.0.0.1 (the first
//       download opens libcurl); `vantiro --help` and `--check`, and
//       `vantiro-window --version` (its start-up before any window).
// Prints wall time, items per second, peak memory and the ratios b / a.
//
// Usage: bench_feeds_convert [--max-items N] [--keep] [--processes-only] [--runs N]
//                            [--whole-only] [--whole-runs N] [--program PATH]
// --program measures another build's vantiro (an older one, for a before and
// after); --whole-only runs only (w).
// Peak memory comes from /usr/bin/time -v; each measurement runs in its own
// process so one's peak does not hide another's.

#include <arpa/inet.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "MeasureInChild.h"
#include "feeds/FeedConverter.h"
#include "treedoc/Dom.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

struct Measured {
    double seconds = 0;
    long peakKb = 0;
    int status = -1;
};

std::string SelfDir() { return fs::read_symlink("/proc/self/exe").parent_path().string(); }

// Runs argv under /usr/bin/time -v; wall time measured here, peak from time.
Measured Measure(const std::vector<std::string>& argv, const std::string& quietLog) {
    std::vector<std::string> full = {"/usr/bin/time", "-v", "-o", quietLog + ".time"};
    full.insert(full.end(), argv.begin(), argv.end());
    std::vector<char*> args;
    for (std::string& a : full) args.push_back(a.data());
    args.push_back(nullptr);
    std::fflush(stdout);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string out = quietLog + ".out";
        if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(out.c_str(), "a", stderr))
            _exit(127);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Measured m;
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream time(quietLog + ".time");
    std::string line;
    while (std::getline(time, line)) {
        const std::string key = "Maximum resident set size (kbytes): ";
        const size_t at = line.find(key);
        if (at != std::string::npos) m.peakKb = std::stol(line.substr(at + key.size()));
    }
    return m;
}

std::string Item(size_t i) {
    const std::string n = std::to_string(i);
    return "<item><title>第" + n +
           "条新闻：中文标题与 English 混排</title>"
           "<link>http://news.example.test/article/" +
           n +
           "?a=1&amp;b=2</link>"
           "<pubDate>Mon, 01 Jan 2024 10:00:00 +0800</pubDate>"
           "<description><![CDATA[<p>这是第" +
           n +
           "条的<b>摘要</b>，含有标记 & 符号。</p>]]></description>"
           "<guid>urn:item:" +
           n + "</guid></item>\n";
}

constexpr const char* kFeedHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel>"
    "<title>基准测试频道</title><link>http://news.example.test/</link>\n";
constexpr const char* kFeedTail = "</channel></rss>\n";

void WriteFeed(const std::string& path, size_t items) {
    std::ofstream out(path, std::ios::binary);
    out << kFeedHead;
    for (size_t i = 0; i < items; ++i) out << Item(i);
    out << kFeedTail;
}

// Items of the usual kind until the feed holds about `bytes`; returns how many.
size_t WriteFeedOfSize(const std::string& path, size_t bytes) {
    std::ofstream out(path, std::ios::binary);
    out << kFeedHead;
    size_t written = 0;
    size_t items = 0;
    while (written < bytes) {
        const std::string item = Item(items++);
        out << item;
        written += item.size();
    }
    out << kFeedTail;
    return items;
}

// The hostile case: empty items up to just under the 64 MiB download cap.
size_t WriteTinyItemFeed(const std::string& path) {
    const size_t cap = 64u * 1024 * 1024 - 4096;
    const std::string item = "<item/>";
    const size_t items = cap / item.size();
    std::ofstream out(path, std::ios::binary);
    out << kFeedHead;
    std::string block;
    for (int i = 0; i < 4096; ++i) block += item;
    for (size_t i = 0; i + 4096 <= items; i += 4096) out << block;
    for (size_t i = items - items % 4096; i < items; ++i) out << item;
    out << kFeedTail;
    return items;
}

// (d): one small feed converted in this process, many times; the median.
void InProcessOneItem() {
    dom::InitializeDomService();
    feeds::FeedSource source;
    source.bytes = std::string(kFeedHead) + Item(1) + kFeedTail;
    source.url = "http://news.example.test/rss";
    std::vector<double> convert;
    std::vector<double> parse;
    for (int i = 0; i < 2001; ++i) {
        auto start = Clock::now();
        const feeds::ConvertedFeed converted = feeds::ConvertFeed(source);
        convert.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        if (!converted.ok) {
            std::printf("(d) the 1-item feed did not convert: %s\n", converted.error.c_str());
            return;
        }
        start = Clock::now();
        xmlDocPtr doc = xmlReadMemory(source.bytes.data(), static_cast<int>(source.bytes.size()),
                                      nullptr, nullptr, XML_PARSE_NONET);
        xmlFreeDoc(doc);
        parse.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(convert.begin(), convert.end());
    std::sort(parse.begin(), parse.end());
    std::printf(
        "(d) 1-item feed in-process: ConvertFeed median %.1f us (p99 %.1f us), "
        "bare xmlReadMemory %.1f us\n",
        convert[convert.size() / 2], convert[convert.size() * 99 / 100], parse[parse.size() / 2]);
}

// The child mode for (a): read the file and parse it, as the DOM service does.
int BareParse(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string bytes = buffer.str();
    xmlInitParser();
    xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), path, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    if (!doc) return 1;
    xmlFreeDoc(doc);
    return 0;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

int FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    const int port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

bool WaitForPort(int port) {
    for (int i = 0; i < 200; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        close(fd);
        if (ok) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

// Python's own HTTP server for `dir`, on the loopback address only; its pid,
// or -1 when it did not come up.
pid_t StartFileServer(const fs::path& dir, int port) {
    std::fflush(stdout);
    const pid_t server = fork();
    if (server == 0) {
        if (!std::freopen("/dev/null", "w", stderr) || !std::freopen("/dev/null", "w", stdout))
            _exit(127);
        const std::string portText = std::to_string(port);
        const std::string folder = dir.string();
        execlp("python3", "python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
               folder.c_str(), portText.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (WaitForPort(port)) return server;
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    return -1;
}

void StopFileServer(pid_t server) {
    if (server <= 0) return;
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
}

// (e): the small commands as a user starts them. The runs of every command
// are interleaved, so a busy moment of the machine falls on all of them.
void OneItemProcesses(const fs::path& work, const std::string& vantiro, int runs) {
    const fs::path feed = work / "one-item.xml";
    const fs::path out = work / "one-item-tree.xml";
    const fs::path data = work / "check-data";
    std::ofstream(feed, std::ios::binary) << kFeedHead << Item(1) << kFeedTail;
    fs::create_directories(data);
    std::ofstream(data / "index.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree><TreeNode Title=\"收藏\">"
           "<TreeNode Title=\"一个链接\" Url=\"http://news.example.test/\"/></TreeNode></Tree>";
    const std::string window = (fs::path(vantiro).parent_path() / "vantiro-window").string();
    struct Command {
        const char* label;
        std::vector<std::string> argv;
        std::vector<double> ms = {};
        bool failed = false;
    };
    std::vector<Command> commands;
    if (fs::exists("/usr/bin/xmllint")) {
        commands.push_back({"xmllint --noout (the floor)",
                            {"/usr/bin/xmllint", "--noout", "--nonet", feed.string()}});
    }
    commands.push_back({"vantiro --convert", {vantiro, "--convert", feed.string(), out.string()}});
    const int port = FreeLoopbackPort();
    const pid_t server = StartFileServer(work, port);
    if (server > 0) {
        const std::string url =
            "http://127.0.0.1:" + std::to_string(port) + "/" + feed.filename().string();
        commands.push_back(
            {"vantiro --convert from 127.0.0.1", {vantiro, "--convert", url, out.string()}});
    }
    commands.push_back({"vantiro --help", {vantiro, "--help"}});
    commands.push_back({"vantiro --check", {vantiro, "--data-dir", data.string(), "--check"}});
    if (fs::exists(window)) commands.push_back({"vantiro-window --version", {window, "--version"}});
    for (int i = 0; i < runs; ++i) {
        for (Command& c : commands) {
            const double seconds = benchsupport::RunQuietly(c.argv);
            if (seconds < 0)
                c.failed = true;
            else
                c.ms.push_back(seconds * 1000);
        }
    }
    std::printf("(e) whole processes, fork + exec to exit, median of %d runs:\n", runs);
    const double floor =
        commands.front().argv.front() == "/usr/bin/xmllint" ? Median(commands.front().ms) : 0;
    for (const Command& c : commands) {
        const double median = Median(c.ms);
        std::printf("    %-34s %7.2f ms", c.label, median);
        if (floor > 0) std::printf("  %5.2fx the floor", median / floor);
        if (c.argv.size() > 1 && c.argv[1] == "--convert" && fs::exists(c.argv[2])) {
            std::printf("  (goal 10 ms: %s)", median <= 10.0 ? "met" : "missed");
        }
        std::printf("%s\n", c.failed ? "  (a run failed)" : "");
    }
    StopFileServer(server);
    fs::remove(feed);
    fs::remove(out);
    fs::remove_all(data);
}

// (w): a feed converted whole, against the bare parse of it, `runs` times
// each, interleaved.
void WholeKept(const fs::path& work, const std::string& vantiro, int runs) {
    const fs::path feed = work / "feed-50mb-whole.xml";
    const size_t items = WriteFeedOfSize(feed.string(), 50u * 1000 * 1000);
    const fs::path config = work / "whole-config";
    fs::create_directories(config / "Vantiro");
    std::ofstream(config / "Vantiro" / "Vantiro.conf") << "[General]\nMaxFeedEntries=10000000\n";
    const fs::path out = work / "whole-tree.xml";
    const bool haveXmllint = fs::exists("/usr/bin/xmllint");
    const std::vector<std::string> bare =
        haveXmllint
            ? std::vector<std::string>{"/usr/bin/xmllint", "--noout", "--nonet", feed.string()}
            : std::vector<std::string>{fs::read_symlink("/proc/self/exe").string(), "--bare-parse",
                                       feed.string()};
    // env(1) only sets the variable and execs: it adds nothing to the peak.
    const std::vector<std::string> convert = {"/usr/bin/env", "XDG_CONFIG_HOME=" + config.string(),
                                              vantiro,        "--convert",
                                              feed.string(),  out.string()};
    std::vector<double> bareSeconds, convertSeconds, bareKb, convertKb;
    bool failed = false;
    for (int i = 0; i < runs; ++i) {
        const Measured a = Measure(bare, (work / "wa").string());
        const Measured b = Measure(convert, (work / "wb").string());
        failed = failed || a.status != 0 || b.status != 0;
        bareSeconds.push_back(a.seconds);
        convertSeconds.push_back(b.seconds);
        bareKb.push_back(static_cast<double>(a.peakKb));
        convertKb.push_back(static_cast<double>(b.peakKb));
    }
    size_t entries = 0;
    {
        std::ifstream copy(out, std::ios::binary);
        std::string line;
        while (std::getline(copy, line)) entries += line.rfind("  <TreeNode", 0) == 0 ? 1 : 0;
    }
    const double copyMiB = fs::exists(out) ? fs::file_size(out) / 1048576.0 : 0;
    const double a = Median(bareSeconds), b = Median(convertSeconds);
    const double am = Median(bareKb) / 1024.0, bm = Median(convertKb) / 1024.0;
    std::printf(
        "(w) 50 MB, %zu items, every entry kept (%zu in the copy, %.1f MiB), median of %d:\n"
        "    %s %.3f s %.1f MiB | vantiro --convert %.3f s %.1f MiB | "
        "time %.2fx (goal 1.2x: %s), peak memory %.2fx (goal 0.5x: %s)%s\n",
        items, entries, copyMiB, runs, haveXmllint ? "xmllint --noout" : "bare parse", a, am, b, bm,
        b / a, b / a <= 1.2 ? "met" : "missed", bm / am, bm / am <= 0.5 ? "met" : "missed",
        failed ? "  (a run failed)" : "");
    std::fflush(stdout);
    fs::remove(feed);
    fs::remove(out);
}

void Refresh(const fs::path& work, const std::string& vantiro) {
    const fs::path served = work / "served";
    const fs::path data = work / "refresh-data";
    fs::create_directories(served);
    fs::create_directories(data);
    const int feeds = 200;
    const int items = 50;
    const int port = FreeLoopbackPort();
    std::string index = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree><TreeNode Title=\"订阅\">";
    for (int f = 0; f < feeds; ++f) {
        const std::string name = "feed" + std::to_string(f) + ".xml";
        WriteFeed((served / name).string(), items);
        index += "<TreeNode Title=\"频道 " + std::to_string(f) +
                 "\" Rss=\"http://127.0.0.1:" + std::to_string(port) + "/" + name + "\"/>";
    }
    index += "</TreeNode></Tree>";
    std::ofstream(data / "index.xml") << index;

    const pid_t server = StartFileServer(served, port);
    if (server < 0) {
        std::printf("(c) the loopback server did not start\n");
    } else {
        const Measured m = Measure({vantiro, "--refresh", "--data-dir", data.string()},
                                   (work / "refresh").string());
        std::printf(
            "(c) --refresh of %d feeds x %d items: %.2f s, %.0f feeds/s, %.0f items/s, "
            "peak %.1f MiB, exit %d\n",
            feeds, items, m.seconds, feeds / m.seconds, feeds * items / m.seconds,
            m.peakKb / 1024.0, m.status);
        // A second run finds every copy fresh: the cost of the pass itself.
        const Measured again = Measure({vantiro, "--refresh", "--data-dir", data.string()},
                                       (work / "refresh2").string());
        std::printf("(c) --refresh again, all fresh: %.2f s, peak %.1f MiB, exit %d\n",
                    again.seconds, again.peakKb / 1024.0, again.status);
    }
    StopFileServer(server);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--bare-parse") return BareParse(argv[2]);
    size_t maxItems = 1000000;
    bool keep = false;
    bool processesOnly = false;
    bool wholeOnly = false;
    int runs = 201;
    int wholeRuns = 5;
    std::string program;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--max-items" && i + 1 < argc) maxItems = std::stoul(argv[++i]);
        if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::stoi(argv[++i]));
        if (a == "--keep") keep = true;
        if (a == "--processes-only") processesOnly = true;
        if (a == "--whole-only") wholeOnly = true;
        if (a == "--whole-runs" && i + 1 < argc) wholeRuns = std::max(1, std::stoi(argv[++i]));
        if (a == "--program" && i + 1 < argc) program = fs::absolute(argv[++i]).string();
    }
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string vantiro =
        program.empty() ? (fs::path(SelfDir()).parent_path() / "vantiro").string() : program;
    if (!fs::exists(vantiro)) {
        std::fprintf(stderr, "no vantiro binary at %s\n", vantiro.c_str());
        return 1;
    }
    const fs::path work =
        fs::temp_directory_path() / ("vantiro-bench-feeds-" + std::to_string(getpid()));
    fs::create_directories(work);
    if (processesOnly) {
        OneItemProcesses(work, vantiro, runs);
        if (!keep) fs::remove_all(work);
        return 0;
    }
    if (wholeOnly) {
        WholeKept(work, vantiro, wholeRuns);
        if (!keep) fs::remove_all(work);
        return 0;
    }

    std::printf("%-10s %10s %9s | %9s %9s | %9s %9s %11s | %6s %6s\n", "feed", "items", "feed MiB",
                "(a) s", "(a) MiB", "(b) s", "(b) MiB", "(b) items/s", "b/a", "mem");
    auto row = [&](const std::string& label, const fs::path& feed, size_t items) {
        const fs::path out = work / "tree.xml";
        const double feedMiB = fs::file_size(feed) / 1048576.0;
        // libxml2's own xmllint is the lean floor process; this program, which
        // links the whole application, starts much slower and is the fallback.
        const std::vector<std::string> bare =
            fs::exists("/usr/bin/xmllint")
                ? std::vector<std::string>{"/usr/bin/xmllint", "--noout", "--nonet", feed.string()}
                : std::vector<std::string>{self, "--bare-parse", feed.string()};
        const Measured a = Measure(bare, (work / "a").string());
        const Measured b =
            Measure({vantiro, "--convert", feed.string(), out.string()}, (work / "b").string());
        std::printf("%-10s %10zu %9.1f | %9.3f %9.1f | %9.3f %9.1f %11.0f | %6.2f %6.2f%s\n",
                    label.c_str(), items, feedMiB, a.seconds, a.peakKb / 1024.0, b.seconds,
                    b.peakKb / 1024.0, items / b.seconds, b.seconds / a.seconds,
                    static_cast<double>(b.peakKb) / static_cast<double>(a.peakKb),
                    (a.status == 0 && b.status == 0) ? "" : "  (a run failed)");
        std::fflush(stdout);
        fs::remove(feed);
        fs::remove(out);
    };
    for (size_t items = 1000; items <= std::min<size_t>(maxItems, 100000); items *= 10) {
        const fs::path feed = work / ("feed-" + std::to_string(items) + ".xml");
        WriteFeed(feed.string(), items);
        row("items", feed, items);
    }
    {
        const fs::path feed = work / "feed-50mb.xml";
        const size_t items = WriteFeedOfSize(feed.string(), 50u * 1000 * 1000);
        row("50 MB", feed, items);
    }
    {
        const fs::path feed = work / "feed-tiny.xml";
        const size_t items = WriteTinyItemFeed(feed.string());
        row("64MiB <item/>", feed, items);
    }
    std::printf(
        "(a) is a DOM of the whole feed; (b) keeps the first 5 000 entries and counts the rest.\n");
    WholeKept(work, vantiro, wholeRuns);
    InProcessOneItem();
    OneItemProcesses(work, vantiro, runs);
    Refresh(work, vantiro);
    if (!keep) fs::remove_all(work);
    return 0;
}
