#include "browser/DownloadManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QWebEngineProfile>
#include <QWidget>
#include <algorithm>

#include "browser/DownloadFileName.h"
#include "ui/ModalUi.h"

namespace browser {

namespace {

// Speed is measured over at least this long, so it does not jump with each
// chunk the engine reports.
constexpr qint64 kSpeedWindowMs = 1000;

// A download counts from the moment it is taken until it has ended or
// failed. The engine keeps a download the server cut short open, to be
// resumed, after trying again by itself: it is then in progress with a
// reason for its interruption (measured on Qt 6.4).
bool IsRunning(const QWebEngineDownloadRequest* download) {
    return download && !download->isFinished() &&
           download->interruptReason() == QWebEngineDownloadRequest::NoReason;
}

}  // namespace

struct DownloadManager::Entry {
    QPointer<QWebEngineDownloadRequest> request;
    QString path;
    QElapsedTimer clock;
    qint64 bytesAtClock = 0;
    qint64 speed = 0;
    bool running = false;
};

DownloadManager::DownloadManager(QWebEngineProfile* profile, ui::IModalUi& modalUi,
                                 QSettings& settings, QWidget* owner)
    : QObject(owner), m_modalUi(modalUi), m_settings(settings), m_owner(owner) {
    connect(profile, &QWebEngineProfile::downloadRequested, this,
            &DownloadManager::OnDownloadRequested);
}

DownloadManager::~DownloadManager() = default;

QString DownloadManager::DownloadFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

QString DownloadManager::PartFileOf(const QString& path) {
    return path + QStringLiteral(".download");
}

QList<QWebEngineDownloadRequest*> DownloadManager::Downloads() const {
    QList<QWebEngineDownloadRequest*> list;
    for (const auto& entry : m_entries) {
        if (entry->request) list.append(entry->request.data());
    }
    return list;
}

int DownloadManager::RunningCount() const { return m_running; }

qint64 DownloadManager::Speed(const QWebEngineDownloadRequest* download) const {
    const Entry* entry = Find(download);
    return entry && entry->running ? entry->speed : 0;
}

DownloadManager::Entry* DownloadManager::Find(const QWebEngineDownloadRequest* download) const {
    for (const auto& entry : m_entries) {
        if (entry->request == download) return entry.get();
    }
    return nullptr;
}

bool DownloadManager::IsTaken(const QString& path) const {
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink() ||
        QFileInfo::exists(PartFileOf(path))) {
        return true;
    }
    // Two downloads of one name at once: the first has no file yet.
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const auto& entry) { return entry->running && entry->path == path; });
}

QString DownloadManager::ChooseTarget(const QWebEngineDownloadRequest* download) {
    const QString folder = DownloadFolder();
    const QString name = SafeDownloadName(download->suggestedFileName(),
                                          SafeDownloadName(download->url().fileName()));
    const QString free =
        FreeDownloadPath(folder, name, [this](const QString& path) { return IsTaken(path); });
    if (!m_settings.value(QLatin1String(kAskWhereToSaveKey), false).toBool()) return free;
    // The file dialog asks before replacing a file the user picks.
    return m_modalUi.GetSaveFileName(m_owner, QStringLiteral("保存文件"), free);
}

void DownloadManager::OnDownloadRequested(QWebEngineDownloadRequest* download) {
    if (Find(download)) return;
    if (download->isSavePageDownload()) {
        // The page's own save: its file was chosen already (保存), and the
        // engine has taken it on.
        Track(download);
        return;
    }
    QDir().mkpath(DownloadFolder());
    const QString path = ChooseTarget(download);
    if (path.isEmpty()) {
        download->cancel();
        return;
    }
    const QFileInfo target(path);
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    Track(download);
    download->accept();
}

void DownloadManager::Track(QWebEngineDownloadRequest* download) {
    auto entry = std::make_unique<Entry>();
    entry->request = download;
    entry->path = QDir(download->downloadDirectory()).filePath(download->downloadFileName());
    entry->clock.start();
    entry->running = !download->isFinished();
    Entry* raw = entry.get();
    m_entries.push_back(std::move(entry));
    if (raw->running) ++m_running;
    connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, this,
            [this, raw] { OnProgress(*raw); });
    for (auto signal : {&QWebEngineDownloadRequest::totalBytesChanged,
                        &QWebEngineDownloadRequest::isPausedChanged}) {
        connect(download, signal, this, [this, download] { emit downloadChanged(download); });
    }
    connect(download, &QWebEngineDownloadRequest::stateChanged, this,
            [this, raw] { OnFinished(*raw); });
    connect(download, &QWebEngineDownloadRequest::interruptReasonChanged, this,
            [this, raw] { OnFinished(*raw); });
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this,
            [this, raw] { OnFinished(*raw); });
    emit downloadAdded(download);
    emit runningCountChanged(m_running);
}

void DownloadManager::OnProgress(Entry& entry) {
    QWebEngineDownloadRequest* download = entry.request;
    if (!download) return;
    const qint64 elapsed = entry.clock.elapsed();
    if (elapsed >= kSpeedWindowMs) {
        entry.speed = (download->receivedBytes() - entry.bytesAtClock) * 1000 / elapsed;
        entry.bytesAtClock = download->receivedBytes();
        entry.clock.restart();
    }
    emit downloadChanged(download);
}

void DownloadManager::OnFinished(Entry& entry) {
    QWebEngineDownloadRequest* download = entry.request;
    if (!download) return;
    const bool running = IsRunning(download);
    if (entry.running != running) {
        // Running again: a failed download the user resumed.
        entry.running = running;
        m_running += running ? 1 : -1;
        emit runningCountChanged(m_running);
    }
    if (download->isFinished() &&
        download->state() != QWebEngineDownloadRequest::DownloadCompleted) {
        // The engine removes a cancelled download's part file later, on its
        // own thread; the program may end first. A failed one keeps it until
        // it is resumed or cancelled.
        QFile::remove(PartFileOf(entry.path));
    }
    emit downloadChanged(download);
}

void DownloadManager::CancelAll() {
    for (const auto& entry : m_entries) {
        if (entry->request && !entry->request->isFinished()) entry->request->cancel();
    }
}

}  // namespace browser
