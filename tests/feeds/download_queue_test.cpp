// The queue's policy with real workers against loopback servers (ports of
// 127.0.0.1) that hold each reply until the test lets it go: the default
// limits and chosen ones, in all and per server, a head task past both
// limits, and a finish starting the waiting tasks in queue order.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "feeds/DownloadDispatcher.h"
#include "feeds/DownloadQueue.h"
#include "support/DataFolder.h"
#include "support/LocalHttpServer.h"
#include "support/ReplyGate.h"
#include "support/TempDir.h"

namespace {

using testsupport::LocalHttpServer;
using testsupport::ReplyGate;

std::string Rss(const std::string& title) {
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><item><title>" + title +
           "</title></item></channel></rss>";
}

// Pumps this thread's event loop while polling, since a plain sleep would hold up whatever is
// delivered through it. `done` is tested first and again after each round; after 20 seconds the
// answer is false.
bool WaitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Runs a queue as its owners do: starts what the policy lets start, and on
// every finish takes the task out and starts what waits.
class QueueOwner : public feeds::DownloadSink {
public:
    QueueOwner(const testsupport::TempDir& dir, const std::optional<feeds::DownloadLimits>& limits)
        : m_dir(dir) {
        if (limits) {
            queue.SetMaxWorkers(limits->maxDownloads);
            queue.SetMaxWorkersPerServer(limits->maxDownloadsPerServer);
        }
    }
    ~QueueOwner() {
        for (ReplyGate& gate : m_gates) gate.Open();
        EXPECT_TRUE(WaitFor([this] { return queue.Empty(); })) << "downloads outstanding";
    }

    // A task named `name` for `path` on `server`, its reply held until Open(name).
    void Add(const std::string& name, LocalHttpServer& server, bool atHead) {
        // The handler and m_gateOf keep the address of this gate. A deque leaves its elements in
        // place when it grows at the end; a vector would not.
        ReplyGate& gate = m_gates.emplace_back();
        const std::string path = "/" + name;
        server.Handler(path, [&gate, name](const testsupport::Request&) {
            gate.Wait();
            return testsupport::Reply{200, "text/xml", Rss(name)};
        });
        // The queue does not own its tasks; OnDownloadDone deletes this one after taking it out.
        auto* task = new feeds::DownloadTask;
        task->sinkId = m_sink.Id();
        task->job.feedUrl = server.Url(path);
        task->job.localFile = m_dir.File(name + ".xml");
        task->host = feeds::DownloadQueue::ServerOf(task->job.feedUrl);
        m_names[task] = name;
        m_gateOf[name] = &gate;
        m_serverOf[name] = &server;
        if (atHead) {
            // A head task is started directly, without asking NextToStart, which is how it gets
            // past both limits.
            queue.PushFront(task);
            ASSERT_TRUE(queue.StartWorker(task));
        } else {
            queue.Append(task);
            StartWaiting();
        }
    }
    void Open(const std::string& name) { m_gateOf.at(name)->Open(); }
    // `finished` is read without a lock, which holds only because OnDownloadDone runs on the
    // thread that pumps events in WaitFor.
    bool WaitFinished(const std::string& name) {
        return WaitFor([&] { return std::count(finished.begin(), finished.end(), name) == 1; });
    }
    // The names of the tasks whose worker runs, sorted.
    std::vector<std::string> Running() const {
        std::vector<std::string> names;
        for (const feeds::DownloadTask* task : queue.Tasks()) {
            if (task->worker) names.push_back(m_names.at(task));
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // Whether the request of every running task has reached its server.
    bool RequestsArrived() const {
        for (const std::string& name : Running()) {
            if (!m_serverOf.at(name)->WaitForRequests("/" + name, 1)) return false;
        }
        return true;
    }

    void OnDownloadDone(feeds::DownloadTask* task) override {
        finished.push_back(m_names.at(task));
        EXPECT_EQ(task->job.errorText, "");
        // The task must leave the queue before StartWaiting, or it could still take up a place
        // under both limits. Its name is read before that, while the map entry exists.
        EXPECT_TRUE(queue.Remove(task));
        m_names.erase(task);
        delete task;
        StartWaiting();
    }

    feeds::DownloadQueue queue;
    std::vector<std::string> finished;

private:
    void StartWaiting() {
        // The loop ends when NextToStart gives null, either because nothing waits or because the
        // limits are reached. It relies on StartWorker making the task no longer eligible.
        while (feeds::DownloadTask* next = queue.NextToStart()) {
            ASSERT_TRUE(queue.StartWorker(next));
        }
    }

    const testsupport::TempDir& m_dir;
    std::deque<ReplyGate> m_gates;
    std::map<const feeds::DownloadTask*, std::string> m_names;
    std::map<std::string, ReplyGate*> m_gateOf;
    std::map<std::string, LocalHttpServer*> m_serverOf;
    // Declared last, so it registers after the other members exist and goes first on destruction,
    // before the maps and gates that a callback uses.
    feeds::SinkRegistration m_sink{this};
};

struct Added {
    std::string name;
    // Index into the seven servers of the test; tasks with the same number share one per-server
    // limit.
    int server;
    bool atHead;
};
struct Step {
    std::string open;  // the task whose reply is let go; empty for the start
    std::vector<std::string> running;
};
struct QueueCase {
    const char* name;
    // In all and per server; unset: the queue's defaults.
    std::optional<feeds::DownloadLimits> limits;
    std::vector<Added> tasks;
    std::vector<Step> steps;
};

// `count` tasks prefix0, prefix1, ... appended for one server.
std::vector<Added> Tasks(const std::string& prefix, int server, int count) {
    std::vector<Added> tasks;
    for (int i = 0; i < count; ++i) tasks.push_back({prefix + std::to_string(i), server, false});
    return tasks;
}

std::vector<Added> Joined(std::initializer_list<std::vector<Added>> parts) {
    std::vector<Added> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The names of `tasks` plus `more`, sorted, as Running() gives them.
std::vector<std::string> Names(const std::vector<Added>& tasks, std::vector<std::string> more) {
    for (const Added& task : tasks) more.push_back(task.name);
    std::sort(more.begin(), more.end());
    return more;
}

// Seven tasks for server 0, six each for servers 1 to 4, then one at the head
// for server 0.
const std::vector<Added> kDefaultLoad = Joined({Tasks("a", 0, 7),
                                                Tasks("b", 1, 6),
                                                Tasks("c", 2, 6),
                                                Tasks("d", 3, 6),
                                                Tasks("e", 4, 6),
                                                {{"head", 0, true}}});

const QueueCase kCases[] = {
    {"DefaultsRunTwentyFourSideBySideAndSixPerServer",
     std::nullopt,
     kDefaultLoad,
     {// a6 waits for its server, the e tasks for a free place; the head task
      // runs past both limits.
      {"", Names(Joined({Tasks("a", 0, 6), Tasks("b", 1, 6), Tasks("c", 2, 6), Tasks("d", 3, 6)}),
                 {"head"})},
      // Twenty-four still run: nothing starts.
      {"b0", Names(Joined({Tasks("a", 0, 6), Tasks("c", 2, 6), Tasks("d", 3, 6)}),
                   {"b1", "b2", "b3", "b4", "b5", "head"})},
      // Server 0 still runs six (with the head task): e0 passes a6.
      {"a0", Names(Joined({Tasks("c", 2, 6), Tasks("d", 3, 6)}),
                   {"a1", "a2", "a3", "a4", "a5", "b1", "b2", "b3", "b4", "b5", "e0", "head"})},
      // Now a6 may start, and it was asked for before e1.
      {"head", Names(Joined({Tasks("c", 2, 6), Tasks("d", 3, 6)}),
                     {"a1", "a2", "a3", "a4", "a5", "a6", "b1", "b2", "b3", "b4", "b5", "e0"})}}},
    {"OneInAllRunsAppendedTasksOneAfterAnother",
     feeds::DownloadLimits{1, 6},
     {{"a", 0, false}, {"b", 1, false}, {"c", 0, false}},
     {{"", {"a"}}, {"a", {"b"}}, {"b", {"c"}}}},
    {"OnePerServerLetsEveryServerRunOne",
     feeds::DownloadLimits{6, 1},
     {{"s1", 0, false}, {"s2", 0, false}, {"o1", 1, false}, {"o2", 1, false}, {"t", 2, false}},
     {{"", {"o1", "s1", "t"}}, {"s1", {"o1", "s2", "t"}}, {"t", {"o1", "s2"}}}},
    {"TheTotalBindsBeforeThePerServerLimit",
     feeds::DownloadLimits{3, 6},
     {{"a", 0, false}, {"b", 0, false}, {"c", 1, false}, {"d", 0, false}, {"e", 2, false}},
     {{"", {"a", "b", "c"}}, {"b", {"a", "c", "d"}}, {"c", {"a", "d", "e"}}}},
    {"FiveSideBySideThenTheNextInOrder",
     feeds::DownloadLimits{5, 2},
     {{"a", 0, false},
      {"b", 1, false},
      {"c", 2, false},
      {"d", 3, false},
      {"e", 4, false},
      {"f", 5, false},
      {"g", 6, false}},
     {{"", {"a", "b", "c", "d", "e"}},
      {"c", {"a", "b", "d", "e", "f"}},
      {"a", {"b", "d", "e", "f", "g"}}}},
    {"TwoPerServerLetAnotherServerPass",
     feeds::DownloadLimits{5, 2},
     {{"s1", 0, false}, {"s2", 0, false}, {"s3", 0, false}, {"s4", 0, false}, {"o", 1, false}},
     {{"", {"o", "s1", "s2"}}, {"o", {"s1", "s2"}}, {"s2", {"s1", "s3"}}, {"s1", {"s3", "s4"}}}},
    {"HeadTaskPassesBothLimits",
     feeds::DownloadLimits{5, 2},
     {{"p1", 0, false},
      {"p2", 0, false},
      {"q", 1, false},
      {"r", 2, false},
      {"t", 3, false},
      {"w", 4, false},
      {"head", 0, true}},
     {{"", {"head", "p1", "p2", "q", "r", "t"}},
      // Six run: a finish that leaves five starts nothing.
      {"head", {"p1", "p2", "q", "r", "t"}},
      {"q", {"p1", "p2", "r", "t", "w"}}}},
    {"FinishesStartTheWaitingTasksInQueueOrder",
     feeds::DownloadLimits{5, 2},
     {{"h1", 0, true},
      {"h2", 0, true},
      {"h3", 0, true},
      {"h4", 1, true},
      {"h5", 1, true},
      {"x", 2, false},
      {"y", 3, false},
      {"z", 4, false}},
     {{"", {"h1", "h2", "h3", "h4", "h5"}},
      {"h1", {"h2", "h3", "h4", "h5", "x"}},
      {"h4", {"h2", "h3", "h5", "x", "y"}},
      {"x", {"h2", "h3", "h5", "y", "z"}}}},
};

// gtest finds this by argument-dependent lookup and prints the name instead of the bytes of the
// struct.
void PrintTo(const QueueCase& c, std::ostream* out) { *out << c.name; }

class DownloadQueueLimits : public ::testing::TestWithParam<QueueCase> {};

TEST_P(DownloadQueueLimits, StartsWhatTheLimitsAllow) {
    const QueueCase& c = GetParam();
    testsupport::TempDir dir;
    testsupport::DataFolder dataFolder(dir.Path());
    std::deque<LocalHttpServer> servers(7);
    QueueOwner owner(dir, c.limits);
    for (const Added& task : c.tasks) owner.Add(task.name, servers[task.server], task.atHead);
    for (const Step& step : c.steps) {
        SCOPED_TRACE(step.open.empty() ? std::string("at the start") : "after " + step.open);
        if (!step.open.empty()) {
            owner.Open(step.open);
            ASSERT_TRUE(owner.WaitFinished(step.open));
        }
        EXPECT_EQ(owner.Running(), step.running);
        EXPECT_EQ(owner.queue.RunningWorkers(), static_cast<int>(step.running.size()));
        EXPECT_TRUE(owner.RequestsArrived());
    }
}

// gtest accepts only letters, digits and underscores here, so the case names have no spaces.
INSTANTIATE_TEST_SUITE_P(Cases, DownloadQueueLimits, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DownloadQueue, RemovingAStrangerChangesNothing) {
    feeds::DownloadQueue queue;
    feeds::DownloadTask queued, stranger;
    queue.Append(&queued);
    EXPECT_FALSE(queue.Remove(&stranger));
    EXPECT_EQ(queue.Tasks().size(), 1u);
    EXPECT_EQ(queue.WaitingTasks(), 1);
    EXPECT_TRUE(queue.Remove(&queued));
    EXPECT_TRUE(queue.Empty());
}

TEST(DownloadQueue, ANewQueueTakesTheDefaultLimitsHeldWithinBounds) {
    const feeds::DownloadLimits before = feeds::DefaultDownloadLimits();
    feeds::DefaultDownloadLimits() = {0, 1000};
    const feeds::DownloadQueue queue;
    feeds::DefaultDownloadLimits() = before;
    EXPECT_EQ(queue.MaxWorkers(), 1);
    EXPECT_EQ(queue.MaxWorkersPerServer(), feeds::DownloadLimits::kMostDownloads);
}

TEST(DownloadQueue, ServersAreToldApartBySchemeHostAndPort) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"http://Example.com/a", "http://example.com:80/b", true},
        {"https://example.com/a", "https://example.com:443/b", true},
        {"http://example.com/a", "https://example.com/a", false},
        {"http://example.com:8080/a", "http://example.com/a", false},
        {"http://a.example.com/", "http://b.example.com/", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        // Host case and path do not count, and a missing port stands for 80 or 443, so the first
        // two pairs match.
        EXPECT_EQ(feeds::DownloadQueue::ServerOf(c.a) == feeds::DownloadQueue::ServerOf(c.b),
                  c.same);
    }
}

}  // namespace
