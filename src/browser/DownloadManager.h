#pragma once
// Takes every download the pages of a profile ask for (a link to a file, an
// attachment, 保存链接 / 保存图片, a page saved with 保存): saved into the
// user's download folder under a safe name that is free there, or where the
// user says when the setting AskWhereToSave is on. Holds the list the
// downloads window shows, with each one's speed, and says how many run.
//
// The engine writes a download to "<name>.download" and renames it to the
// name only when it is whole (measured on Qt 6.4); a cancelled download's
// part file is removed here too, so none is left behind when the program
// ends right after. A download the server cut short is kept by the engine to
// be resumed (重试), with its part file, and no longer counts as running.

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebEngineDownloadRequest>
#include <memory>
#include <vector>

class QSettings;
class QWebEngineProfile;
class QWidget;

namespace ui {
class IModalUi;
}

namespace browser {

class DownloadManager : public QObject {
    Q_OBJECT

public:
    // Downloads are asked about (AskWhereToSave) with `owner` as the file
    // dialog's parent.
    DownloadManager(QWebEngineProfile* profile, ui::IModalUi& modalUi, QSettings& settings,
                    QWidget* owner);
    ~DownloadManager() override;

    static constexpr const char* kAskWhereToSaveKey = "AskWhereToSave";

    // The folder downloads go to: the user's download folder.
    static QString DownloadFolder();
    // The file the engine writes while a download runs.
    static QString PartFileOf(const QString& path);

    // Every download of this run, oldest first; a download stays listed when
    // it has ended.
    QList<QWebEngineDownloadRequest*> Downloads() const;
    int RunningCount() const;
    // Bytes a second over the last second or so; 0 when not running.
    qint64 Speed(const QWebEngineDownloadRequest* download) const;

    // Ends every download that has not ended, a failed one waiting to be
    // resumed included, its part file removed (the window is closing).
    void CancelAll();

signals:
    void downloadAdded(QWebEngineDownloadRequest* download);
    // Progress, speed, pause or end of one download.
    void downloadChanged(QWebEngineDownloadRequest* download);
    void runningCountChanged(int count);

private:
    struct Entry;

    void OnDownloadRequested(QWebEngineDownloadRequest* download);
    // The path a new download is saved to; empty when the user cancelled.
    QString ChooseTarget(const QWebEngineDownloadRequest* download);
    bool IsTaken(const QString& path) const;
    void Track(QWebEngineDownloadRequest* download);
    void OnProgress(Entry& entry);
    void OnFinished(Entry& entry);
    Entry* Find(const QWebEngineDownloadRequest* download) const;

    ui::IModalUi& m_modalUi;
    QSettings& m_settings;
    QPointer<QWidget> m_owner;
    std::vector<std::unique_ptr<Entry>> m_entries;
    int m_running = 0;
};

}  // namespace browser
