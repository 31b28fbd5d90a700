// vantiro --refresh: the feed work of a start and a close of the window,
// without a window. Loads index.xml, expands the first item, lets the
// headline downloads of its due or missing children run through the same
// queue the window uses, then saves as closing does.

#include <QApplication>
#include <QDialog>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/CliModes.h"
#include "app/FeedSettings.h"
#include "feeds/DownloadDispatcher.h"
#include "treedoc/Fetch.h"
#include "treedoc/TreeFormat.h"
#include "treeview/CLeftView.h"
#include "treeview/FirstBranchSave.h"
#include "ui/ModalUi.h"

namespace app {

namespace {

// Nobody is there to answer: boxes become lines on stderr, dialogs are
// cancelled. Every box counts as a failure of the run.
class StderrModalUi : public ui::IModalUi {
public:
    void Warning(QWidget*, const QString& caption, const QString& text) override {
        ++warnings;
        std::fprintf(stderr, "vantiro: %s %s\n", caption.toStdString().c_str(),
                     text.toStdString().c_str());
    }
    void Information(QWidget*, const QString& caption, const QString& text) override {
        std::fprintf(stderr, "vantiro: %s %s\n", caption.toStdString().c_str(),
                     text.toStdString().c_str());
    }
    int RunDialog(QDialog&) override { return QDialog::Rejected; }
    QString GetOpenFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString GetSaveFileName(QWidget*, const QString&, const QString&) override { return {}; }

    int warnings = 0;
};

std::string TitleOfItem(const CLeftView& view, quint64 serial) {
    CTreeItem* item = view.FindLiveItem(serial);
    return item ? treedoc::GetNodeAttribute(item->Node(), treedoc::kAttrTitle) : std::string();
}

[[noreturn]] void Finish(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    // Every download has been applied, but a worker thread may still be
    // unwinding after its hand-back; no static destructor must race it.
    std::_Exit(status);
}

}  // namespace

int RunRefreshMode(int argc, char** argv) {
    // No window is shown, and the mode must work from cron without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ApplyFeedSettings();

    StderrModalUi modalUi;
    CLeftView view(modalUi);
    size_t total = 0;
    size_t finished = 0;
    size_t failed = 0;

    QObject::connect(
        feeds::DownloadDispatcher::Instance(), &feeds::DownloadDispatcher::taskFinished, &view,
        [&](quint64 serial, const QString& feedUrl, const QString& source, const QString& error,
            quint64 omittedEntries) {
            ++finished;
            if (!error.isEmpty()) ++failed;
            const std::string location = (feedUrl.isEmpty() ? source : feedUrl).toStdString();
            std::string result = error.isEmpty() ? "成功" : error.toStdString();
            if (error.isEmpty() && omittedEntries > 0) {
                result += "(" + std::to_string(omittedEntries) + " 个条目略去)";
            }
            std::printf("%s\t%s\t%s\n", TitleOfItem(view, serial).c_str(), location.c_str(),
                        result.c_str());
            std::fflush(stdout);
            std::fprintf(stderr, "[%zu/%zu]\n", finished, std::max(total, finished));
        });
    QObject::connect(&view, &CLeftView::downloadApplied, &application, [&view] {
        if (view.TaskQueue().empty()) QCoreApplication::quit();
    });

    view.OnInitialUpdate();
    total = view.TaskQueue().size();
    if (total > 0) {
        QApplication::exec();
    }

    const std::string saveError = SaveFirstBranchDocument(view);
    if (!saveError.empty()) {
        std::fprintf(stderr, "vantiro: %s\n", saveError.c_str());
    }
    std::fprintf(stderr, "%zu/%zu 个下载完成, %zu 个失败\n", finished - failed, finished, failed);
    const bool ok = failed == 0 && modalUi.warnings == 0 && saveError.empty();
    Finish(ok ? 0 : 1);
}

}  // namespace app
