#pragma once
// The feed work of a start and a close of the window, on the documents alone
// (the window-free refresh): index.xml is read as the tree reads it, its first
// item is opened as the tree opens it, the headline downloads of its due or
// missing children run through the download queue, and each result is
// recorded on its node as the tree records it. Nothing here needs a widget.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "feeds/DownloadDispatcher.h"
#include "feeds/DownloadQueue.h"
#include "feeds/DownloadTask.h"
#include "treedoc/Dom.h"

namespace feeds {

class HeadlineRefresh : public DownloadSink {
public:
    // How the tree's warning boxes are shown here (caption, text).
    using Warning = std::function<void(const std::string& caption, const std::string& text)>;

    explicit HeadlineRefresh(Warning warning);
    ~HeadlineRefresh();
    HeadlineRefresh(const HeadlineRefresh&) = delete;
    HeadlineRefresh& operator=(const HeadlineRefresh&) = delete;

    // Reads `indexPath`, opens its first item and queues the headline
    // downloads of its children whose copy is due or missing, those inside
    // its inline folders too, every child judged before any is queued.
    void Start(const std::string& indexPath);

    // Called on the UI thread after each finished download has been applied
    // (or dropped) and the queue has moved on.
    void OnApplied(std::function<void()> applied) { m_applied = std::move(applied); }

    const DownloadQueue& Queue() const { return m_queue; }
    int CompletedDownloads() const { return m_completedDownloads; }
    // The Title of the item a task was queued for, empty when that item has
    // gone (its branch was loaded again since).
    std::string TitleOf(uint64_t itemSerial) const;
    // Writes back the document of the first item's first child, where the
    // headlines live. Empty when saved or when there is none, else the error.
    std::string SaveFirstBranch() const;

    void OnDownloadDone(DownloadTask* task) override;

private:
    // An item under the first item; a null node stands for the placeholder
    // or for an error item, which hold no node.
    struct Child {
        uint64_t serial;
        dom::Node node;
    };

    void OpenFirstItem();
    void QueueDueChildren();
    // The children of the first item from the document at `location`,
    // after those it has; the items of inline folders instead of the folders.
    void LoadChildren(const std::string& location);
    void AddChildren(const dom::Node& first);
    void ClearChildren();
    uint64_t Register(const dom::Node& node);
    DownloadTask* NewTask(uint64_t serial, std::string source, std::string localFile,
                          std::string feedUrl, int mode);
    void StartDownload(DownloadTask* task);
    void StartWaitingTasks();
    void Apply(const DownloadTask& task, const dom::Node& node);

    Warning m_warning;
    std::function<void()> m_applied;
    DownloadQueue m_queue;
    int m_completedDownloads = 0;
    dom::Node m_firstItem;
    uint64_t m_firstSerial = 0;
    std::vector<Child> m_children;
    // The items that exist, by serial; serials are never reused.
    std::unordered_map<uint64_t, dom::Node> m_liveItems;
    uint64_t m_lastSerial = 0;
    SinkRegistration m_sink{this};
};

}  // namespace feeds
