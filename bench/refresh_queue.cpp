// The headline refresh, measured in one run against servers on 127.0.0.1:
//   (a) the tree's real download queue refreshing 200 and 1 000 missing feeds
//       from servers that add a fixed delay to every reply: one download at a
//       time (a limit of one worker) and the narrow limits of earlier versions
//       (five side by side, two per server) against the queue's defaults;
//   (b) the same refresh when every copy is due and every server answers 304,
//       against the full download, with the delay and without it;
//   (c) `vantiro --refresh` against `newsboat -x reload` with one reload
//       thread, on the same feeds and servers without the delay, from 100 to
//       1 000 feeds: wall times, the ratio, and the exponent of growth
//       (printed last, as (d));
//   (c) `vantiro --refresh` (with its default limits, and with the narrow
//       ones) against `newsboat -x reload` with 8 reload threads: 1 000 feeds
//       on 50 servers that answer 100 ms late, and 1 000 feeds on one server
//       that answers at once.
// Feeds have 50 entries each and are spread over several servers (ports), as
// a user's feeds are spread over sites.
//
// Usage: bench_refresh_queue [--sizes 200,1000] [--delay-ms 100] [--servers 20]
//                            [--cli-sizes 100,200,500,1000] [--reps 3] [--no-serial]
//                            [--no-cli] [--no-newsboat] [--peer-feeds 1000]
//                            [--peer-servers 50] [--no-peer]

#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "MeasureInChild.h"
#include "feeds/DownloadQueue.h"
#include "support/LocalHttpServer.h"
#include "support/TempDir.h"
#include "treedoc/ProgramDirectory.h"
#include "treeview/CLeftView.h"
#include "ui/ModalUi.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Shared by FeedBody and the heading main prints, so the printed figure follows the documents
// served.
constexpr int kEntriesPerFeed = 50;
// The double quotes belong to the tag's value. The handlers send this text and compare it with the
// one that comes back, so both uses have to stay the same constant.
const char* const kEtag = "\"v1\"";

// Splits at commas and keeps the order: "200,1000" gives 200, then 1000. The order matters for
// --cli-sizes, whose first and last values set the range of the growth exponent. std::stoi throws
// on a part that does not start with a number, such as the empty one in "200,,1000".
std::vector<int> ParseList(const std::string& text) {
    std::vector<int> values;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) values.push_back(std::stoi(part));
    return values;
}

// Entry 7 of feed 3 is numbered "3-7" in its title, link and text, so no two entries of a run are
// alike, within a feed or across feeds.
std::string FeedBody(int feed) {
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel>"
                       "<title>feed " + std::to_string(feed) + "</title>";
    for (int i = 0; i < kEntriesPerFeed; ++i) {
        const std::string n = std::to_string(feed) + "-" + std::to_string(i);
        text += "<item><title>entry " + n + "</title><link>http://example.com/" + n +
                "</link><pubDate>Mon, 21 Dec 2026 10:00:00 GMT</pubDate><description>text of " + n +
                ", long enough to be a real summary of the entry.</description></item>";
    }
    return text + "</channel></rss>";
}

// Servers on 127.0.0.1 that answer /f<i> after `delay`, with an ETag, and
// 304 to a request that sends it back.
class FeedServers {
public:
    // The bodies are built here, before timing starts, and each handler owns its own. The handlers
    // also hold `this` to read the delay, so the object has to stay at one address for as long as
    // its servers answer.
    FeedServers(int count, int feeds, std::chrono::milliseconds delay) : m_delayMs(delay.count()) {
        for (int s = 0; s < count; ++s) m_servers.emplace_back();
        for (int i = 0; i < feeds; ++i) {
            std::string body = FeedBody(i);
            At(i).Handler("/f" + std::to_string(i),
                          [this, body = std::move(body)](const testsupport::Request& request) {
                              // Read anew for each request, so SetDelay also acts on routes that
                              // are already registered.
                              const int delayMs = m_delayMs.load();
                              if (delayMs > 0) {
                                  std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                              }
                              // Starts as the full 200 reply. A matching tag below only changes
                              // the status and empties the body, so the 304 still carries its
                              // ETag.
                              testsupport::Reply reply{200, "application/rss+xml; charset=utf-8",
                                                       body, {{"ETag", kEtag}}};
                              if (request.Header("If-None-Match") == kEtag) {
                                  reply.status = 304;
                                  reply.body.clear();
                              }
                              return reply;
                          });
        }
    }
    void SetDelay(std::chrono::milliseconds delay) { m_delayMs = static_cast<int>(delay.count()); }
    // Deals the feeds out in turn: with 20 servers, feeds 0, 20 and 40 share server 0. The
    // constructor and Url both go through here, which keeps a feed's address on the server that
    // holds its route.
    testsupport::LocalHttpServer& At(int feed) { return m_servers[feed % m_servers.size()]; }
    std::string Url(int feed) { return At(feed).Url("/f" + std::to_string(feed)); }
    // A total over all servers and all runs so far; a caller that wants one run's share takes the
    // difference of two readings.
    size_t Requests() const {
        size_t n = 0;
        for (const auto& s : m_servers) n += s.Requests().size();
        return n;
    }

private:
    // A deque builds each server in place and leaves the earlier ones where they are as it grows;
    // a vector would have to move them.
    std::deque<testsupport::LocalHttpServer> m_servers;
    // Atomic so that SetDelay can change it while a handler on another thread reads it.
    std::atomic<int> m_delayMs;
};

void WriteIndex(const fs::path& data, FeedServers& servers, int feeds) {
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree><TreeNode Title=\"Feeds\">";
    for (int i = 0; i < feeds; ++i) {
        text += "<TreeNode Title=\"feed " + std::to_string(i) + "\" Rss=\"" + servers.Url(i) + "\"/>";
    }
    text += "</TreeNode></Tree>";
    fs::create_directories(data);
    FILE* f = std::fopen((data / "index.xml").c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Call it after a refresh has filled the rss folder, since iterating over a missing folder throws.
// Only the modification times change, so the next pass finds the same copies, now due.
void AgeCopies(const fs::path& data) {
    // Due by the rule for a document without a Type: minutes past the hour.
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(125);
    for (const auto& entry : fs::directory_iterator(data / "rss")) fs::last_write_time(entry, old);
}

// Answers for the user without showing anything: a real modal box would hold up a timed run with
// nobody there to close it. Questions, dialogs, file choices and credentials are all declined, and
// warnings go to stderr, away from the tables on stdout.
class CountingModalUi : public ui::IModalUi {
public:
    void Warning(QWidget*, const QString&, const QString& text) override {
        ++boxes;
        std::fprintf(stderr, "box: %s\n", text.toStdString().c_str());
    }
    void Information(QWidget*, const QString&, const QString&) override {}
    bool Question(QWidget*, const QString&, const QString&) override { return false; }
    int RunDialog(QDialog&) override { return QDialog::Rejected; }
    QString GetOpenFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString GetSaveFileName(QWidget*, const QString&, const QString&) override { return {}; }
    bool GetCredentials(QWidget*, const QString&, const QString&, ui::Credentials&) override {
        return false;
    }
    int boxes = 0;
};

struct QueueRun {
    double seconds = 0;
    // The view's own count of completed downloads. The table prints it beside the number of
    // requests, so that a quick run which did less work can be told from a fast one.
    int headlines = 0;
};

// The limits of earlier versions, for comparison.
const feeds::DownloadLimits kNarrowLimits{5, 2};
// The first number limits all downloads together, the second those to one server. With 5 and 2,
// feeds on a single server get at most two at a time; spread over 20 servers, the total of five is
// what holds them back.
const feeds::DownloadLimits kOneByOne{1, 1};

// One start-up pass of the real tree over `data` with the queue's `limits`:
// every due or missing feed of the first item queued, run to the end.
// Returns the wall time.
QueueRun RunTree(const fs::path& data, const feeds::DownloadLimits& limits = {}) {
    // The program directory and the working directory belong to the whole process, so both are
    // pointed at this run's data before the view is built.
    treedoc::SetProgramDirectory(data.string());
    fs::current_path(data);
    CountingModalUi modalUi;
    // The view takes its limits from this process-wide default while it is constructed. The
    // default is put back straight afterwards, so one run's limits do not leak into the next.
    feeds::DefaultDownloadLimits() = limits;
    CLeftView view(modalUi);
    feeds::DefaultDownloadLimits() = feeds::DownloadLimits{};
    // Started after the view is built, so the figure covers the start-up pass and the downloads
    // but not the construction.
    const auto start = Clock::now();
    // Has to come before the loop: it is what fills the queue, and an empty queue would end the
    // loop at once with nothing measured.
    view.OnInitialUpdate();
    // The queue drains as this thread's events are handled, so the wait has to keep processing
    // them. There is no time limit; only an empty queue ends it.
    while (!view.TaskQueue().empty()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    QueueRun run;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.headlines = view.CompletedDownloads();
    return run;
}

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the upper of the
// two middle values: 1, 2, 3, 4 gives 3. The list must not be empty, which is why callers use NAN
// when newsboat was not run.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Finds the program from the place of this benchmark: build/bench/bench_refresh_queue goes up two
// levels to build, giving build/vantiro. It relies on Linux's /proc and on that layout of the
// build folder.
std::string VantiroBinary() {
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "vantiro").string();
}

// `config` chooses which settings the child reads, and HOME lies inside the work folder, so the
// user's own files do not affect the figures. The offscreen platform lets the program run without
// a display.
std::vector<std::string> ProgramEnvironment(const std::string& work, const std::string& config) {
    return {"XDG_CONFIG_HOME=" + config, "HOME=" + work + "/home", "QT_QPA_PLATFORM=offscreen"};
}

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// `newsboat -x reload` of the first `feeds` feeds with `threads` reload
// threads, from an empty cache; the wall time.
double RunNewsboat(const fs::path& dir, FeedServers& servers, int feeds, int threads,
                   const std::vector<std::string>& env) {
    std::string urls;
    for (int i = 0; i < feeds; ++i) urls += servers.Url(i) + "\n";
    WriteText(dir / "urls", urls);
    WriteText(dir / "config", "reload-threads " + std::to_string(threads) + "\n");
    // With an old cache newsboat could send back the ETags and get 304s, so each run starts
    // without one. Removing a file that is not there is no error, which covers the first run.
    fs::remove(dir / "cache.db");
    return benchsupport::RunQuietly(
        {"newsboat", "-u", (dir / "urls").string(), "-c", (dir / "cache.db").string(), "-C",
         (dir / "config").string(), "-x", "reload"},
        env);
}

// The two figures come from different places: the seconds are measured around the whole child, the
// small time wrapper included, and the peak is what that wrapper reports.
struct ProgramRunFigures {
    double seconds = 0;  // negative when it failed
    long peakKb = 0;     // 0 when /usr/bin/time could not say
};

// Runs argv under /usr/bin/time for its peak memory; the wall time from here.
ProgramRunFigures RunWithPeak(const std::vector<std::string>& argv,
                              const std::vector<std::string>& env, const fs::path& timeFile) {
    // The -o option keeps the figure in a file of its own, apart from what the measured program
    // prints. The format %M is the peak resident memory in kilobytes.
    std::vector<std::string> full = {"/usr/bin/time", "-f", "%M", "-o", timeFile.string()};
    full.insert(full.end(), argv.begin(), argv.end());
    ProgramRunFigures figures;
    figures.seconds = benchsupport::RunQuietly(full, env);
    if (FILE* f = std::fopen(timeFile.c_str(), "rb")) {
        // When the program fails, GNU time writes a line of words ahead of the number. The scan
        // then finds no number, and the peak stays 0.
        if (std::fscanf(f, "%ld", &figures.peakKb) != 1) figures.peakKb = 0;
        std::fclose(f);
    }
    return figures;
}

// (c): whole refreshes against the peer with 8 reload threads, on many slow
// servers and on one fast one, each side measured in the same run.
void ComparePeers(const testsupport::TempDir& work, int reps, bool newsboat, int feeds,
                  int serverCount, int delayMs) {
    constexpr int kPeerThreads = 8;
    const std::string vantiro = VantiroBinary();
    fs::create_directories(work.Path() + "/home");
    // The defaults, and the narrow limits written as settings.
    const std::string wide = work.Path() + "/config";
    // Used as XDG_CONFIG_HOME, so the settings go into the Vantiro folder below it. They are
    // written from kNarrowLimits, which keeps this case equal to the "5 and 2" column of the
    // queue's table.
    const std::string narrow = work.Path() + "/config-narrow";
    WriteText(fs::path(narrow) / "Vantiro/Vantiro.conf",
              "[General]\nMaxDownloads=" + std::to_string(kNarrowLimits.maxDownloads) +
                  "\nMaxDownloadsPerServer=" + std::to_string(kNarrowLimits.maxDownloadsPerServer) +
                  "\n");
    std::printf(
        "\n(c) whole programs, median of %d runs: vantiro --refresh (default limits %d "
        "and %d per server; the narrow %d and %d) against newsboat -x reload "
        "(reload-threads %d)\n",
        reps, feeds::DownloadLimits::kDefaultMaxDownloads,
        feeds::DownloadLimits::kDefaultMaxDownloadsPerServer, kNarrowLimits.maxDownloads,
        kNarrowLimits.maxDownloadsPerServer, kPeerThreads);
    std::printf("%-34s  %10s  %10s  %10s  %12s  %12s  %s\n", "case", "vantiro", "5 and 2",
                "newsboat", "newsboat/us", "us/newsboat", "peak memory: vantiro, 5 and 2");
    // The two cases strain different limits. 1000 feeds on 50 servers are 20 each, where waiting
    // for late replies dominates; on one server all 1000 come under the limit per server.
    const struct {
        int servers;
        int delayMs;
    } cases[] = {{serverCount, delayMs}, {1, 0}};
    for (const auto& c : cases) {
        // Each case gets servers of its own, with its own count and delay, independent of those in
        // main.
        FeedServers servers(c.servers, feeds, std::chrono::milliseconds(c.delayMs));
        const fs::path data = fs::path(work.Path()) / "peer-data";
        const fs::path nb = fs::path(work.Path()) / "peer-newsboat";
        std::vector<double> ours, old, theirs;
        long oursKb = 0, oldKb = 0;
        for (int r = 0; r < reps; ++r) {
            // The tuple is copied, but `into` and `peak` are pointers, so the results reach the
            // lists and peaks outside. Both settings run within each repetition, so a slow spell
            // of the machine does not fall on one of them alone.
            for (auto [config, into, peak] :
                 {std::tuple{wide, &ours, &oursKb}, std::tuple{narrow, &old, &oldKb}}) {
                // Without the copies of the run before, every feed is missing again and is
                // downloaded in full.
                fs::remove_all(data);
                WriteIndex(data, servers, feeds);
                const ProgramRunFigures run = RunWithPeak(
                    {vantiro, "--refresh", "--data-dir", data.string()},
                    ProgramEnvironment(work.Path(), config), fs::path(work.Path()) / "peer-time");
                into->push_back(run.seconds);
                *peak = std::max(*peak, run.peakKb);
            }
            if (newsboat) {
                theirs.push_back(RunNewsboat(nb, servers, feeds, kPeerThreads,
                                             ProgramEnvironment(work.Path(), wide)));
            }
        }
        const std::string name = std::to_string(feeds) + " feeds, " + std::to_string(c.servers) +
                                 (c.servers == 1 ? " server, " : " servers, ") +
                                 std::to_string(c.delayMs) + " ms late";
        const double us = Median(ours);
        // NAN carries through both ratios, so a run without newsboat prints nan in its columns
        // instead of a false figure.
        const double peerTime = theirs.empty() ? NAN : Median(theirs);
        // The two ratios are each other's inverse: 2 s for vantiro and 4 s for newsboat print as
        // 2.0x and 0.50. Above 1 in the first means vantiro was faster.
        std::printf("%-34s  %8.3f s  %8.3f s  %8.3f s  %11.1fx  %12.2f  %ld MB, %ld MB\n",
                    name.c_str(), us, Median(old), peerTime, peerTime / us, us / peerTime,
                    oursKb / 1024, oldKb / 1024);
        std::fflush(stdout);
    }
}

}  // namespace

// Runs the parts in a fixed order on one set of servers: first the queue with the delay, then the
// same without it. The peer comparison follows on servers of its own, and last come the whole
// programs, on the first set with its delay still at zero.
int main(int argc, char** argv) {
    std::vector<int> sizes{200, 1000};
    std::vector<int> cliSizes{100, 200, 500, 1000};
    int delayMs = 100;
    int serverCount = 20;
    int reps = 3;
    bool serial = true;
    bool cli = true;
    bool newsboat = true;
    bool peer = true;
    int peerFeeds = 1000;
    int peerServers = 50;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that needs a value but stands last matches no branch below, so it ends in the
        // usage text and exit code 2, like an unknown option.
        const bool more = i + 1 < argc;
        if (a == "--sizes" && more) sizes = ParseList(argv[++i]);
        else if (a == "--cli-sizes" && more) cliSizes = ParseList(argv[++i]);
        else if (a == "--delay-ms" && more) delayMs = std::stoi(argv[++i]);
        else if (a == "--servers" && more) serverCount = std::stoi(argv[++i]);
        else if (a == "--reps" && more) reps = std::stoi(argv[++i]);
        else if (a == "--no-serial") serial = false;
        else if (a == "--no-cli") cli = false;
        else if (a == "--no-newsboat") newsboat = false;
        else if (a == "--no-peer")
            peer = false;
        else if (a == "--peer-feeds" && more)
            peerFeeds = std::stoi(argv[++i]);
        else if (a == "--peer-servers" && more)
            peerServers = std::stoi(argv[++i]);
        else {
            std::fprintf(stderr,
                         "usage: %s [--sizes A,B] [--delay-ms N] [--servers N] "
                         "[--cli-sizes A,B] [--reps N] [--no-serial] [--no-cli] "
                         "[--no-newsboat] [--peer-feeds N] [--peer-servers N] "
                         "[--no-peer]\n",
                         argv[0]);
            return 2;
        }
    }
    testsupport::TempDir work;
    // Both variables have to be set before the QApplication exists, because Qt chooses its
    // platform while constructing it. The settings folder is the one the child programs get later,
    // so the tree in this process and the programs start from the same settings.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", (work.Path() + "/config").c_str());
    QApplication application(argc, argv);

    // The servers need a route for the largest size used with them; smaller sizes take the first
    // feeds. The CLI sizes count only if that part runs, and --peer-feeds is left out because
    // ComparePeers builds its own servers.
    const int maxFeeds = std::max(*std::max_element(sizes.begin(), sizes.end()),
                                  cli ? *std::max_element(cliSizes.begin(), cliSizes.end()) : 0);
    FeedServers servers(serverCount, maxFeeds, std::chrono::milliseconds(delayMs));
    std::printf("feeds of %d entries on %d loopback servers\n\n", kEntriesPerFeed, serverCount);

    std::printf("(a, b) the tree's queue, every reply %d ms late\n", delayMs);
    // Each heading is as wide as its column with the unit: 12 characters stand over 10 for the
    // number plus " s".
    std::printf("%6s  %12s  %12s  %12s  %8s  %12s  %10s\n", "feeds", "one-by-one", "5 and 2",
                "queue", "speed-up", "all 304", "304/full");
    for (int n : sizes) {
        const fs::path data = fs::path(work.Path()) / ("tree-" + std::to_string(n));
        // Stays NAN under --no-serial, so the column prints nan instead of a time that was not
        // measured.
        double oneByOne = NAN;
        if (serial) {
            fs::remove_all(data);
            WriteIndex(data, servers, n);
            oneByOne = RunTree(data, kOneByOne).seconds;
        }
        fs::remove_all(data);
        WriteIndex(data, servers, n);
        const double narrow = RunTree(data, kNarrowLimits).seconds;
        fs::remove_all(data);
        WriteIndex(data, servers, n);
        const QueueRun full = RunTree(data);
        // The pass above has just written the copies, so they would not be due yet. Ageing them
        // makes the next pass ask for each again, now with a tag to send.
        AgeCopies(data);
        // The servers have already counted the full downloads above, so only the difference
        // belongs to the 304 pass. One request for each feed makes it equal to n.
        const size_t before = servers.Requests();
        const QueueRun notModified = RunTree(data);
        const size_t asked = servers.Requests() - before;
        // The speed-up compares the narrow limits with the defaults: 4 s against 2 s prints 2.0x.
        // In the 304/full column a figure below 1 means the unchanged refresh was the quicker one.
        std::printf(
            "%6d  %10.2f s  %10.2f s  %10.2f s  %7.1fx  %10.2f s  %9.2f  "
            "(%d and %d headlines, %zu requests)\n",
            n, oneByOne, narrow, full.seconds, narrow / full.seconds, notModified.seconds,
            notModified.seconds / full.seconds, full.headlines, notModified.headlines, asked);
        std::fflush(stdout);
    }

    // Without the delay the cost of the work itself shows: a 304 is neither
    // converted nor saved.
    servers.SetDelay(std::chrono::milliseconds(0));
    std::printf("\n(b) the same queue, no delay: full download against all 304, median of %d runs\n",
                reps);
    std::printf("%6s  %12s  %12s  %10s\n", "feeds", "full", "all 304", "304/full");
    for (int n : sizes) {
        const fs::path data = fs::path(work.Path()) / ("tree-fast-" + std::to_string(n));
        std::vector<double> full, notModified;
        for (int r = 0; r < reps; ++r) {
            // Each repetition needs this order: an empty folder for the full download, then
            // ageing, then the 304 pass over the copies just fetched.
            fs::remove_all(data);
            WriteIndex(data, servers, n);
            full.push_back(RunTree(data).seconds);
            AgeCopies(data);
            notModified.push_back(RunTree(data).seconds);
        }
        std::printf("%6d  %10.3f s  %10.3f s  %10.2f\n", n, Median(full), Median(notModified),
                    Median(notModified) / Median(full));
        std::fflush(stdout);
    }

    // The delay is passed on its own, because the servers of this function have been set to zero
    // by now.
    if (peer) ComparePeers(work, reps, newsboat, peerFeeds, peerServers, delayMs);
    if (!cli) return 0;
    std::printf(
        "\n(d) whole programs, no delay, median of %d runs: vantiro --refresh against "
        "newsboat -x reload (reload-threads 1)\n",
        reps);
    std::printf("%6s  %12s  %12s  %8s\n", "feeds", "vantiro", "newsboat", "ratio");
    std::vector<double> ours, theirs;
    const std::string vantiro = VantiroBinary();
    const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + work.Path() + "/config",
                                          "HOME=" + work.Path() + "/home",
                                          "QT_QPA_PLATFORM=offscreen"};
    fs::create_directories(work.Path() + "/home");
    for (int n : cliSizes) {
        const fs::path data = fs::path(work.Path()) / ("cli-" + std::to_string(n));
        const fs::path nb = fs::path(work.Path()) / ("newsboat-" + std::to_string(n));
        // Opening a file for writing does not create its folder, so this has to come first. The
        // addresses and settings are the same for all repetitions and are written once for each
        // size.
        fs::create_directories(nb);
        {
            FILE* urls = std::fopen((nb / "urls").c_str(), "wb");
            for (int i = 0; i < n; ++i) std::fprintf(urls, "%s\n", servers.Url(i).c_str());
            std::fclose(urls);
            FILE* config = std::fopen((nb / "config").c_str(), "wb");
            std::fprintf(config, "reload-threads 1\n");
            std::fclose(config);
        }
        std::vector<double> v, b;
        for (int r = 0; r < reps; ++r) {
            fs::remove_all(data);
            WriteIndex(data, servers, n);
            v.push_back(
                benchsupport::RunQuietly({vantiro, "--refresh", "--data-dir", data.string()}, env));
            if (!newsboat) continue;
            // Like the fresh data folder for vantiro, this makes newsboat download everything
            // again in each repetition.
            fs::remove(nb / "cache.db");
            b.push_back(benchsupport::RunQuietly(
                {"newsboat", "-u", (nb / "urls").string(), "-c", (nb / "cache.db").string(), "-C",
                 (nb / "config").string(), "-x", "reload"},
                env));
        }
        ours.push_back(Median(v));
        // The NAN keeps this list as long as the other, so the first and last entries of both
        // belong to the first and last sizes when the exponent is worked out.
        theirs.push_back(b.empty() ? NAN : Median(b));
        std::printf("%6d  %10.3f s  %10.3f s  %7.1fx\n", n, ours.back(), theirs.back(),
                    theirs.back() / ours.back());
        std::fflush(stdout);
    }
    // With a single size the logarithm below would be log(1) = 0, and the exponent would be
    // divided by it.
    if (cliSizes.size() >= 2) {
        // If time grows as n to the power k, then k is log(time ratio) / log(size ratio). From 100
        // to 1000 feeds, 0.5 s growing to 5 s gives 1.00 and to 50 s gives 2.00. Only the two end
        // sizes count, so those between do not affect it.
        const double growth = std::log(static_cast<double>(cliSizes.back()) / cliSizes.front());
        std::printf("exponent from %d to %d feeds: vantiro %.2f, newsboat %.2f "
                    "(1.00 is linear; a failed run shows as a negative time)\n",
                    cliSizes.front(), cliSizes.back(), std::log(ours.back() / ours.front()) / growth,
                    std::log(theirs.back() / theirs.front()) / growth);
    }
    return 0;
}
