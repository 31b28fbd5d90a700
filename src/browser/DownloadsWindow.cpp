/*
 * Shows the downloads of a DownloadManager as a list of rows with progress, status and buttons.
 * The window makes one row per request and finds it again through m_rows, keyed by the request's
 * address. The buttons act on the request alone; the change comes back through the manager's
 * downloadChanged signal, which makes the window call Refresh on that row. Refresh works
 * everything visible out anew from the request's current state, so a row keeps no state of its own
 * that could drift.
 */
#include "browser/DownloadsWindow.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>

#include "browser/DownloadManager.h"

namespace browser {

namespace {

QString Size(qint64 bytes) { return QLocale().formattedDataSize(bytes); }

}  // namespace

DownloadsWindow::DownloadsWindow(DownloadManager& manager, QWidget* parent)
    : QWidget(parent, Qt::Window), m_manager(manager) {
    setObjectName(QStringLiteral("downloadsWindow"));
    setWindowTitle(QStringLiteral("下载"));
    resize(560, 360);
    auto* layout = new QVBoxLayout(this);
    m_empty = new QLabel(QStringLiteral("没有下载"), this);
    m_empty->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_empty);
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(m_list);
    const QList<QWebEngineDownloadRequest*> existing = manager.Downloads();
    // The manager lists the oldest first and AddRow inserts at the top, so the newest of these
    // ends up first, as with downloads added later.
    for (QWebEngineDownloadRequest* download : existing) AddRow(download);
    m_empty->setVisible(m_rows.empty());
    connect(&manager, &DownloadManager::downloadAdded, this, &DownloadsWindow::AddRow);
    connect(&manager, &DownloadManager::downloadChanged, this,
            [this](QWebEngineDownloadRequest* download) {
                if (DownloadRow* row = RowOf(download)) row->Refresh();
            });
}

DownloadRow* DownloadsWindow::RowOf(const QWebEngineDownloadRequest* download) const {
    const auto it = m_rows.find(download);
    return it == m_rows.end() ? nullptr : it->second;
}

void DownloadsWindow::AddRow(QWebEngineDownloadRequest* download) {
    // A second row for the same request would overwrite the first in m_rows, and the first would
    // then no longer be refreshed.
    if (RowOf(download)) return;
    auto* row = new DownloadRow(m_manager, download, m_list);
    auto* item = new QListWidgetItem;
    // Newest at the top.
    m_list->insertItem(0, item);
    // A list item does not take its height from the widget placed on it, so the row's size is
    // passed on by hand.
    item->setSizeHint(row->sizeHint());
    // The item must already be in the list here; from now on the list owns the row widget.
    m_list->setItemWidget(item, row);
    m_rows[download] = row;
    // The engine deletes its request with the profile.
    connect(download, &QObject::destroyed, this, [this, download, item] {
        m_rows.erase(download);
        delete item;
    });
    m_empty->hide();
}

DownloadRow::DownloadRow(DownloadManager& manager, QWebEngineDownloadRequest* download,
                         QWidget* parent)
    : QWidget(parent), m_manager(manager), m_download(download) {
    auto* layout = new QVBoxLayout(this);
    m_name = new QLabel(download->downloadFileName(), this);
    QFont bold = m_name->font();
    bold.setBold(true);
    m_name->setFont(bold);
    m_name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_name);
    m_progress = new QProgressBar(this);
    layout->addWidget(m_progress);
    m_status = new QLabel(this);
    layout->addWidget(m_status);
    auto* buttons = new QHBoxLayout;
    pauseButton = new QPushButton(QStringLiteral("暂停"), this);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    openButton = new QPushButton(QStringLiteral("打开文件"), this);
    folderButton = new QPushButton(QStringLiteral("打开所在文件夹"), this);
    for (QPushButton* button : {pauseButton, cancelButton, openButton, folderButton}) {
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(pauseButton, &QPushButton::clicked, this, [this] {
        // Failed is tested first because a failed download need not be paused, yet it too is
        // continued with resume.
        if (Failed() || m_download->isPaused()) {
            m_download->resume();
        } else {
            m_download->pause();
        }
    });
    connect(cancelButton, &QPushButton::clicked, this, [this] { m_download->cancel(); });
    connect(openButton, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(FilePath())); });
    connect(folderButton, &QPushButton::clicked, this, [this] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(FilePath()).absolutePath()));
    });
    // Refresh sets all the labels and buttons, so it can run only once they have been created.
    Refresh();
}

QString DownloadRow::FilePath() const {
    return QDir(m_download->downloadDirectory()).filePath(m_download->downloadFileName());
}

QString DownloadRow::StatusText() const { return m_status->text(); }

// A failed download is one that has an interrupt reason but has not finished; once it is finished,
// a reason no longer counts and no retry is offered.
bool DownloadRow::Failed() const {
    // Kept open by the engine to be resumed: see DownloadManager.
    return !m_download->isFinished() &&
           m_download->interruptReason() != QWebEngineDownloadRequest::NoReason;
}

void DownloadRow::Refresh() {
    using State = QWebEngineDownloadRequest::DownloadState;
    const State state = m_download->state();
    const qint64 received = m_download->receivedBytes();
    const qint64 total = m_download->totalBytes();
    const bool failed = Failed();
    // A paused download still counts as running here, so it keeps its bar and its buttons. A
    // failed one can also be in progress by state, hence the extra test.
    const bool running = state == State::DownloadInProgress && !failed;
    m_name->setText(m_download->downloadFileName());
    if (total > 0) {
        m_progress->setRange(0, 1000);
        // The bar counts in thousandths because byte counts may not fit its int range: 3,000,000
        // of 12,000,000 bytes gives 250. The product is taken in 64 bits and cast only after the
        // division.
        m_progress->setValue(int(received * 1000 / total));
    } else {
        // No size from the server: a busy bar while it runs.
        m_progress->setRange(0, running ? 0 : 1);
        m_progress->setValue(running ? 0 : 1);
    }
    QString text;
    switch (state) {
        case State::DownloadRequested:
        case State::DownloadInProgress: {
            text = total > 0 ? QStringLiteral("%1 / %2").arg(Size(received), Size(total))
                             : Size(received);
            // The failure text replaces the sizes, while the pause and speed texts below are
            // appended to them.
            if (failed) {
                text = QStringLiteral("下载失败（%1），可以重试")
                           .arg(m_download->interruptReasonString());
            } else if (m_download->isPaused()) {
                text += QStringLiteral("，已暂停");
            } else {
                // The speed comes from the manager, which measures it over a time window, so it
                // reads 0 until the first window has passed.
                text += QStringLiteral("，%1/秒").arg(Size(m_manager.Speed(m_download)));
            }
            break;
        }
        case State::DownloadCompleted:
            text = QStringLiteral("已完成，%1").arg(Size(received));
            break;
        case State::DownloadCancelled:
            text = QStringLiteral("已取消");
            break;
        case State::DownloadInterrupted:
            text = QStringLiteral("下载失败（%1）").arg(m_download->interruptReasonString());
            break;
    }
    m_status->setText(text);
    m_progress->setVisible(running);
    // The engine pauses any running download: it stops reading from the
    // server, which waits.
    pauseButton->setVisible(running || failed);
    // The order of the tests matches the click handler of pauseButton, so the label names what a
    // click will do.
    pauseButton->setText(failed                   ? QStringLiteral("重试")
                         : m_download->isPaused() ? QStringLiteral("继续")
                                                  : QStringLiteral("暂停"));
    cancelButton->setVisible(running || failed);
    // Until completion the data is under the part file's name, so there is nothing to open at
    // FilePath yet.
    openButton->setVisible(state == State::DownloadCompleted);
    folderButton->setVisible(state == State::DownloadCompleted);
}

}  // namespace browser
