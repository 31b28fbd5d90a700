// vantiro --refresh: the feed work of a start and a close of the window,
// without a window. Loads index.xml, opens the first item, lets the headline
// downloads of its due or missing children run through the download queue
// the window uses, then saves as closing does. Qt Core only.

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/CliModes.h"
#include "app/FeedSettings.h"
#include "app/FolderOwner.h"
#include "app/RefreshReport.h"
#include "feeds/DownloadDispatcher.h"
#include "feeds/HeadlineRefresh.h"

namespace app {

namespace {

[[noreturn]] void Finish(int status) {
    ReleaseFolderLock();
    std::fflush(stdout);
    std::fflush(stderr);
    // Every download has been applied, but a worker thread may still be
    // unwinding after its hand-back; no static destructor must race it.
    std::_Exit(status);
}

}  // namespace

int RunRefreshMode(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ApplyFeedSettings();

    // Nobody is there to answer: the tree's boxes become lines on stderr, and
    // every one counts as a failure of the run.
    int warnings = 0;
    feeds::HeadlineRefresh refresh(
        [&warnings](const std::string& caption, const std::string& text) {
            ++warnings;
            std::fprintf(stderr, "vantiro: %s %s\n", caption.c_str(), text.c_str());
        });
    size_t total = 0;
    size_t finished = 0;
    size_t failed = 0;

    QObject::connect(feeds::DownloadDispatcher::Instance(),
                     &feeds::DownloadDispatcher::taskFinished, &application,
                     [&](quint64 serial, const QString& feedUrl, const QString& source,
                         const QString& error, quint64 omittedEntries) {
                         ++finished;
                         if (!error.isEmpty()) ++failed;
                         std::fputs(
                             RefreshLine(refresh.TitleOf(serial), feedUrl.toStdString(),
                                         source.toStdString(), error.toStdString(), omittedEntries)
                                 .c_str(),
                             stdout);
                         std::fflush(stdout);
                         std::fputs(RefreshProgress(finished, total).c_str(), stderr);
                     });
    refresh.OnApplied([&refresh] {
        if (refresh.Queue().Empty()) QCoreApplication::quit();
    });

    refresh.Start("index.xml");
    total = refresh.Queue().Tasks().size();
    if (total > 0) {
        QCoreApplication::exec();
    }

    const std::string saveError = refresh.SaveFirstBranch();
    if (!saveError.empty()) {
        std::fprintf(stderr, "vantiro: %s\n", saveError.c_str());
    }
    std::fputs(RefreshSummary(finished, failed).c_str(), stderr);
    const bool ok = failed == 0 && warnings == 0 && saveError.empty();
    Finish(ok ? 0 : 1);
}

}  // namespace app
