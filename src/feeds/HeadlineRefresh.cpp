#include "feeds/HeadlineRefresh.h"

#include <exception>

#include "feeds/FeedHolds.h"
#include "feeds/FeedMove.h"
#include "feeds/FeedTexts.h"
#include "feeds/HeadlineDownload.h"
#include "feeds/ItemOpening.h"
#include "feeds/ThreadChecks.h"
#include "treedoc/Subscriptions.h"
#include "treedoc/TreeFormat.h"
#include "treedoc/TreeItems.h"

namespace feeds {

namespace {

// The caption of the box a worker that cannot be started shows.
constexpr const char* kAppName = "Vantiro";

}  // namespace

HeadlineRefresh::HeadlineRefresh(Warning warning) : m_warning(std::move(warning)) {}

HeadlineRefresh::~HeadlineRefresh() = default;

void HeadlineRefresh::Start(const std::string& indexPath) {
    AssertUiThread("HeadlineRefresh::Start");
    const treedoc::TreeFileLoad index = treedoc::LoadTreeFile(indexPath);
    if (!index.ok) {
        if (!index.caption.empty()) m_warning(index.caption, index.text);
        return;
    }
    const std::vector<dom::Node> top = treedoc::ItemNodes(index.firstItem);
    if (top.empty()) return;
    m_firstItem = top.front();
    m_firstSerial = Register(m_firstItem);
    OpenFirstItem();
    QueueDueChildren();
}

void HeadlineRefresh::OpenFirstItem() {
    // An item with nothing to load has no children to open.
    if (!treedoc::HasChildrenToLoad(m_firstItem)) return;
    m_children.push_back({++m_lastSerial, dom::Node()});  // the placeholder

    const ItemOpening opening = PlanItemOpening(m_firstItem);
    if (opening.inlineChildren) {
        if (const dom::Node first = m_firstItem.FirstChild()) {
            ClearChildren();
            AddChildren(first);
        }
    }
    if (!opening.document.empty()) {
        if (!opening.keepsPlaceholder) ClearChildren();
        LoadChildren(opening.document);
    }
    if (opening.downloadMode != 0) {
        m_queue.PushFront(NewTask(m_firstSerial, opening.source, opening.localFile, opening.feedUrl,
                                  opening.downloadMode));
        StartDownload(m_queue.Tasks().front());
    }
}

void HeadlineRefresh::QueueDueChildren() {
    // Every child is judged before any download starts: a download that ends
    // early writes a copy, which a later child with the same copy path would
    // take for a fresh one of its own.
    std::vector<DownloadTask*> due;
    for (const Child& child : m_children) {
        if (!child.node) continue;
        std::string source, localFile, feedUrl;
        if (IsHeadlineDue(child.node, source, localFile, feedUrl)) {
            due.push_back(NewTask(child.serial, source, localFile, feedUrl, APPLY_HEADLINE));
        }
    }
    for (DownloadTask* task : due) {
        m_queue.Append(task);
        StartWaitingTasks();
    }
}

void HeadlineRefresh::LoadChildren(const std::string& location) {
    if (treedoc::IsSameLocalDocument(location, m_firstItem.OwnerDocument().Url())) {
        // Shown inside itself: the tree shows an error item in its place.
        m_children.push_back({++m_lastSerial, dom::Node()});
        return;
    }
    const treedoc::TreeFileLoad load = treedoc::LoadTreeFile(location);
    if (!load.ok) {
        if (!load.caption.empty()) m_warning(load.caption, load.text);
        return;
    }
    AddChildren(load.firstItem);
}

void HeadlineRefresh::AddChildren(const dom::Node& first) {
    // Feeds in folders get headlines as the first item's own do.
    for (const dom::Node& node : treedoc::ItemsThroughFolders(first)) {
        m_children.push_back({Register(node), node});
    }
}

void HeadlineRefresh::ClearChildren() {
    for (const Child& child : m_children) m_liveItems.erase(child.serial);
    m_children.clear();
}

uint64_t HeadlineRefresh::Register(const dom::Node& node) {
    const uint64_t serial = ++m_lastSerial;
    m_liveItems.emplace(serial, node);
    return serial;
}

std::string HeadlineRefresh::TitleOf(uint64_t itemSerial) const {
    const auto item = m_liveItems.find(itemSerial);
    return item == m_liveItems.end() ? std::string()
                                     : item->second.GetAttribute(treedoc::kAttrTitle);
}

std::string HeadlineRefresh::SaveFirstBranch() const {
    return m_children.empty() ? std::string() : treedoc::SaveOwnerDocument(m_children.front().node);
}

DownloadTask* HeadlineRefresh::NewTask(uint64_t serial, std::string source, std::string localFile,
                                       std::string feedUrl, int mode) {
    auto* task = new DownloadTask;
    task->sinkId = m_sink.Id();
    task->itemSerial = serial;
    task->host = DownloadQueue::ServerOf(feedUrl.empty() ? source : feedUrl);
    task->mode = mode;
    task->job.source = std::move(source);
    task->job.localFile = std::move(localFile);
    task->job.feedUrl = std::move(feedUrl);
    task->job.wantsFirstEntry = mode == APPLY_HEADLINE;
    const auto item = m_liveItems.find(serial);
    task->job.mayRecordMove = item != m_liveItems.end() && MayRecordMove(item->second);
    return task;
}

void HeadlineRefresh::StartDownload(DownloadTask* task) {
    if (m_queue.StartWorker(task)) return;
    m_warning(kAppName, kCannotStartThread);
    m_queue.Remove(task);
    delete task;
}

void HeadlineRefresh::StartWaitingTasks() {
    while (DownloadTask* next = m_queue.NextToStart()) {
        StartDownload(next);
    }
}

void HeadlineRefresh::OnDownloadDone(DownloadTask* task) {
    AssertUiThread("HeadlineRefresh::OnDownloadDone");
    // What the server said about asking it again holds in any case.
    RecordDownloadOutcome(task->job);
    // A result whose item has gone (its branch was loaded again) is dropped.
    const auto item = m_liveItems.find(task->itemSerial);
    if (item != m_liveItems.end()) {
        const dom::Node node = item->second;
        try {
            Apply(*task, node);
        } catch (const std::exception&) {
            // A DOM failure while applying loses only this result.
        }
    }
    if (m_queue.Remove(task)) {
        delete task;
    }
    StartWaitingTasks();
    if (m_applied) m_applied();
}

void HeadlineRefresh::Apply(const DownloadTask& task, const dom::Node& node) {
    const DownloadJob& job = task.job;
    // A feed that moved for good is asked at its new address from now on.
    if (ApplyFeedMove(node, job)) {
        const std::string error = treedoc::SaveOwnerDocument(node);
        if (!error.empty()) m_warning(kAppName, error);
    }
    if (!job.errorText.empty() || job.localFile.empty()) return;
    if (task.mode == APPLY_HEADLINE) {
        ApplyHeadlineDownload(node, job, m_completedDownloads);
        return;
    }
    // The first item's children are the new copy's, once, and nothing else.
    ClearChildren();
    LoadChildren(job.localFile);
}

}  // namespace feeds
