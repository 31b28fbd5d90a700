// What completing the address box from the history costs: a history of
// 100 000 visited pages (realistic addresses and titles on a few thousand
// hosts, Chinese titles among them, visit counts and times spread out) in
// its SQLite file, then 1 000 completion queries of what users type (a
// host's first letters, a word of a title, a path word, a text nothing
// matches, which reads the whole table); prints the time of writing the
// visits and the median, 99th percentile and worst query time against one
// 16 ms frame, for the store alone and for the whole completion model
// (favourites and typed addresses beside it).
//
// Usage: bench_history_complete [--visits 100000] [--queries 1000]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/HistoryStore.h"
#include "frame/AddressCompletion.h"
#include "support/TempDir.h"

namespace {

const char* const kWords[] = {"news", "mail", "shop",  "video",  "book",  "music", "map",
                              "wiki", "blog", "forum", "search", "cloud", "game",  "photo"};
const char* const kTitles[] = {"新闻", "邮箱", "购物", "视频", "读书", "音乐", "地图",
                               "百科", "博客", "论坛", "搜索", "云盘", "游戏", "相册"};

struct Figures {
    double median, p99, worst;
};

Figures Summarise(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms.back()};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int visits = 100000;
    int queries = 1000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--visits") == 0) visits = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--queries") == 0) queries = std::atoi(argv[i + 1]);
    }
    testsupport::TempDir dir;
    browser::HistoryStore store(QString::fromStdString(dir.File("history.sqlite")));
    if (!store.IsOpen()) {
        std::fprintf(stderr, "cannot open the history: %s\n", qPrintable(store.OpenProblem()));
        return 1;
    }
    QRandomGenerator random(20270103);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QElapsedTimer timer;
    timer.start();
    constexpr int kWordCount = int(std::size(kWords));
    for (int n = 0; n < visits; ++n) {
        const int w = random.bounded(kWordCount);
        const QString url = QStringLiteral("https://%1%2.example.com/%3/%4")
                                .arg(QString::fromLatin1(kWords[w]))
                                .arg(random.bounded(3000))
                                .arg(QString::fromLatin1(kWords[random.bounded(kWordCount)]))
                                .arg(n);
        const QString title = QStringLiteral("%1 第%2页 %3")
                                  .arg(QString::fromUtf8(kTitles[w]))
                                  .arg(n)
                                  .arg(QString::fromLatin1(kWords[random.bounded(kWordCount)]));
        store.RecordVisit(QUrl(url), title, now.addSecs(-random.bounded(86400 * 365)));
    }
    const double writeMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("history: %d visits written in %.0f ms (%.3f ms a visit), %d rows\n", visits,
                writeMs, writeMs / visits, store.Count());

    std::vector<QString> typed;
    for (int q = 0; q < queries; ++q) {
        const int w = random.bounded(kWordCount);
        switch (q % 5) {
            case 0:
                typed.push_back(QString::fromLatin1(kWords[w]).left(1));
                break;
            case 1:
                typed.push_back(QString::fromLatin1(kWords[w]).left(3));
                break;
            case 2:
                typed.push_back(QString::fromUtf8(kTitles[w]));
                break;
            case 3:
                typed.push_back(QStringLiteral("/%1").arg(QString::fromLatin1(kWords[w])));
                break;
            default:
                typed.push_back(QStringLiteral("nothing-like-this-%1").arg(q));
                break;
        }
    }
    auto measure = [&](auto&& query) {
        std::vector<double> ms;
        ms.reserve(typed.size());
        for (const QString& text : typed) {
            timer.restart();
            query(text);
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        return Summarise(std::move(ms));
    };
    size_t found = 0;
    const Figures bare = measure([&](const QString& text) {
        found += store.Complete(text, frame::AddressCompletionModel::kMaxRows).size();
    });
    // The model as the address box uses it: 500 favourites and 25 typed
    // addresses matched beside the history.
    std::vector<frame::CompletionLink> favourites, typedAddresses;
    for (int n = 0; n < 500; ++n) {
        favourites.push_back({QStringLiteral("收藏 %1").arg(n),
                              QStringLiteral("https://fav%1.example.org/").arg(n)});
    }
    for (int n = 0; n < 25; ++n) {
        typedAddresses.push_back({{}, QStringLiteral("https://typed%1.example.net/").arg(n)});
    }
    frame::AddressCompletionModel model(
        &store, [&] { return favourites; }, [&] { return typedAddresses; });
    const Figures whole = measure([&](const QString& text) { model.Update(text); });

    auto print = [](const char* what, const Figures& f) {
        std::printf("%-34s median %.2f ms, 99th %.2f ms, worst %.2f ms (one frame: 16 ms)%s\n",
                    what, f.median, f.p99, f.worst, f.worst <= 16.0 ? "" : "  OVER A FRAME");
    };
    std::printf("%zu queries, %zu rows found\n", typed.size(), found);
    print("history store's completion:", bare);
    print("the address box's whole model:", whole);
    return 0;
}
