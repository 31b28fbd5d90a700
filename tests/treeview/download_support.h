#pragma once
// A living tree for tests: a real CLeftView over a temporary data folder,
// a real HTTP server on 127.0.0.1 for its feeds, gates that hold a reply
// until the test lets it go, and waiting that keeps the event loop running
// so workers can hand their tasks back.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "feeds/DownloadTask.h"
#include "support/LocalHttpServer.h"
#include "support/ReplyGate.h"
#include "support/RecordingModalUi.h"
#include "support/TempDir.h"
#include "treedoc/ItemResolution.h"
#include "treedoc/ProgramDirectory.h"
#include "treedoc/TreeFormat.h"
#include "treeview/CLeftView.h"

namespace treetest {

using Gate = testsupport::ReplyGate;

// An RSS 2.0 feed of `count` entries titled prefix0, prefix1, ...
inline std::string RssFeed(int count, const std::string& prefix) {
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel>";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        text += "<item><title>" + prefix + n + "</title><link>http://e.test/" + prefix + n +
                "</link><pubDate>day " + n + "</pubDate><description>about " + prefix + n +
                "</description></item>";
    }
    return text + "</channel></rss>";
}

// A converted feed document as a worker would have saved it from `source`.
// Without a source it is one a person made: no download replaces it.
inline std::string RssCopy(int count, const std::string& prefix, const std::string& source = {}) {
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree Type=\"rss\"" +
                       (source.empty() ? std::string() : " BaseURL=\"" + source + "\"") + ">";
    for (int i = 0; i < count; ++i) {
        text += "<TreeNode Title=\"" + prefix + std::to_string(i) + "\" Href=\"http://e.test/" +
                prefix + std::to_string(i) + "\"/>";
    }
    return text + "</Tree>";
}

class LivingTree : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[4096];
        m_oldCwd = getcwd(cwd, sizeof cwd) ? cwd : "/";
        treedoc::SetProgramDirectory(dir.Path());
        ASSERT_EQ(chdir(dir.Path().c_str()), 0);
        view = std::make_unique<CLeftView>(ui);
        view->resize(500, 800);
        QObject::connect(view.get(), &CLeftView::statusTextRequested,
                         [this](const QString& text) { statusTexts.push_back(text.toStdString()); });
        QObject::connect(view.get(), &CLeftView::navigateRequested,
                         [this](const QString& url) { navigations.push_back(url.toStdString()); });
        QObject::connect(view.get(), &CLeftView::downloadApplied, [this] { ++applied; });
    }

    void TearDown() override {
        for (Gate& gate : gates) gate.Open();
        if (view) {
            EXPECT_TRUE(WaitIdle()) << "downloads still outstanding at the end of the test";
        }
        view.reset();
        server.Stop();
        (void)chdir(m_oldCwd.c_str());
    }

    // Runs the event loop until `done` holds; false after `timeout`.
    static bool WaitFor(const std::function<bool()>& done,
                        std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    bool WaitIdle() {
        return WaitFor([this] { return view->TaskQueue().empty() && view->RunningWorkers() == 0; });
    }
    // Lets the event loop run a little without waiting for anything.
    static void Spin(int ms = 50) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }

    Gate& NewGate() { return gates.emplace_back(); }

    // Serves `body` at `path`, held until the returned gate opens.
    Gate& GatedFeed(const std::string& path, std::string body) {
        return GatedFeedOn(server, path, std::move(body));
    }
    Gate& GatedFeedOn(testsupport::LocalHttpServer& on, const std::string& path, std::string body) {
        Gate& gate = NewGate();
        on.Handler(path, [&gate, body = std::move(body)](const testsupport::Request&) {
            gate.Wait();
            return testsupport::Reply{200, "text/xml; charset=utf-8", body};
        });
        return gate;
    }
    void Feed(const std::string& path, std::string body) {
        server.Route(path, testsupport::Reply{200, "text/xml; charset=utf-8", std::move(body)});
    }

    void WriteIndex(const std::string& body) {
        dir.Write("index.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree>" + body + "</Tree>");
    }
    // Loads index.xml and expands the first root item, without the start-up
    // downloads, so a test can queue its own.
    QTreeWidgetItem* LoadAndExpandFirst() {
        EXPECT_TRUE(view->LoadTreeDocument("index.xml", nullptr));
        QTreeWidgetItem* first = view->FirstRootItem();
        view->ExpandItem(first);
        return first;
    }

    // The child of `parent` whose node's Title is `title` (captions change).
    static CTreeItem* Child(QTreeWidgetItem* parent, const std::string& title) {
        for (int i = 0; parent && i < parent->childCount(); ++i) {
            CTreeItem* item = CLeftView::AsTreeItem(parent->child(i));
            if (item && item->Node() &&
                treedoc::GetNodeAttribute(item->Node(), treedoc::kAttrTitle) == title) {
                return item;
            }
        }
        return nullptr;
    }
    static std::vector<std::string> Labels(QTreeWidgetItem* parent) {
        std::vector<std::string> labels;
        for (int i = 0; parent && i < parent->childCount(); ++i) {
            labels.push_back(parent->child(i)->text(0).toStdString());
        }
        return labels;
    }
    static std::string Label(QTreeWidgetItem* item) { return item->text(0).toStdString(); }

    struct Resolved {
        int status;
        std::string source, localFile, feedUrl;
    };
    static Resolved Resolve(QTreeWidgetItem* item) {
        Resolved r;
        r.status = treedoc::ResolveItem(CLeftView::ItemNode(item), r.source, r.localFile, r.feedUrl);
        return r;
    }
    // Queues a task for `item` from its resolution, as the tree itself does.
    void Queue(QTreeWidgetItem* item, int mode) {
        const Resolved r = Resolve(item);
        view->QueueDownload(item, r.source, r.localFile, r.feedUrl, mode);
    }
    void StartNow(QTreeWidgetItem* item, int mode) {
        const Resolved r = Resolve(item);
        view->StartDownloadNow(item, r.source, r.localFile, r.feedUrl, mode);
    }
    int Waiting() const {
        int n = 0;
        for (const feeds::DownloadTask* task : view->TaskQueue()) n += task->worker == nullptr;
        return n;
    }

    // A real left click on the item's caption, through the viewport.
    void ClickCaption(QTreeWidgetItem* item) {
        view->show();
        view->scrollToItem(item);
        const QRect rect = view->visualItemRect(item);
        QPoint pos;
        for (int x = rect.left(); x < rect.right(); ++x) {
            const QPoint p(x, rect.center().y());
            if (view->HitTest(p).part == TreeHitPart::Label) {
                pos = p + QPoint(3, 0);
                break;
            }
        }
        ASSERT_FALSE(pos.isNull()) << "no caption found for " << Label(item);
        SendClick(pos);
    }
    void SendClick(const QPoint& pos) {
        QWidget* viewport = view->viewport();
        const QPointF local(pos);
        const QPointF global = viewport->mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &release);
    }

    testsupport::TempDir dir;
    testsupport::RecordingModalUi ui;
    testsupport::LocalHttpServer server;
    std::deque<Gate> gates;
    std::unique_ptr<CLeftView> view;
    std::vector<std::string> statusTexts;
    std::vector<std::string> navigations;
    int applied = 0;

private:
    std::string m_oldCwd;
};

}  // namespace treetest
