#pragma once
// The downloads list (下载): one row per download of this run, newest at the
// top, with its file name, progress, speed and size, and 暂停/继续, 取消,
// 打开文件 and 打开所在文件夹 (重试 for one that failed). Closing it only hides it; downloads go
// on.

#include <QWidget>
#include <map>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QWebEngineDownloadRequest;

namespace browser {

class DownloadManager;
class DownloadRow;

class DownloadsWindow : public QWidget {
    Q_OBJECT

public:
    DownloadsWindow(DownloadManager& manager, QWidget* parent);

    // The row of `download`, or null.
    DownloadRow* RowOf(const QWebEngineDownloadRequest* download) const;
    QListWidget* List() const { return m_list; }

private:
    void AddRow(QWebEngineDownloadRequest* download);

    DownloadManager& m_manager;
    QListWidget* m_list;
    QLabel* m_empty;
    std::map<const QWebEngineDownloadRequest*, DownloadRow*> m_rows;
};

// One download's row; its buttons are public for the window's tests.
class DownloadRow : public QWidget {
    Q_OBJECT

public:
    DownloadRow(DownloadManager& manager, QWebEngineDownloadRequest* download, QWidget* parent);

    // Shows the download as it is now.
    void Refresh();
    QString StatusText() const;

    QPushButton* pauseButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* openButton = nullptr;
    QPushButton* folderButton = nullptr;

private:
    QString FilePath() const;
    bool Failed() const;

    DownloadManager& m_manager;
    QWebEngineDownloadRequest* m_download;
    QLabel* m_name;
    QProgressBar* m_progress;
    QLabel* m_status;
};

}  // namespace browser
