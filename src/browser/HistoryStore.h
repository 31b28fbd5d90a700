#pragma once
// The visited-page history: one row per address (title, last visit, visit
// count) in an SQLite file of the user's own (not the data folder, which
// holds documents the user may share or carry around; history is private to
// this user, like the browser's cookies). Written on the UI thread only: a
// visit is one small transaction in WAL mode, well under a millisecond.
// Every failure is reported once through `problem` and leaves the browser
// working; a file that is no database, or a damaged one, is moved aside and
// a new one started.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <vector>

class QSqlError;

namespace browser {

struct HistoryEntry {
    qint64 id = 0;
    QString address;
    QString title;
    QDateTime lastVisit;
    int visitCount = 0;
};

class HistoryStore : public QObject {
    Q_OBJECT

public:
    // Opens (or makes) the database at `path`; a store that cannot be opened
    // records nothing and answers every query with nothing.
    explicit HistoryStore(const QString& path, QObject* parent = nullptr);
    ~HistoryStore() override;

    // Where the window keeps its history: history.sqlite in the program's
    // XDG data folder (QStandardPaths::AppDataLocation).
    static QString DefaultPath();
    // Which addresses are recorded: web pages (http, https); local files and
    // the tree's pages are the user's documents, already in the tree.
    static bool IsRecorded(const QUrl& url);
    // How an address is stored: without user name and password.
    static QString StoredAddress(const QUrl& url);

    bool IsOpen() const { return !m_connection.isEmpty(); }
    // What opening reported (the database rebuilt, or not opened); empty
    // when it opened as it was. Said here because no one listens yet.
    const QString& OpenProblem() const { return m_openProblem; }
    const QString& Path() const { return m_path; }

    // A visit of `url` now (or at `when`): counted, its title kept unless
    // the new one is empty.
    void RecordVisit(const QUrl& url, const QString& title,
                     const QDateTime& when = QDateTime::currentDateTimeUtc());
    // The page's title arrived after its visit was recorded.
    void UpdateTitle(const QUrl& url, const QString& title);

    // Rows whose address or title holds `text` (all rows for the empty
    // text), newest first.
    std::vector<HistoryEntry> Search(const QString& text, int limit = 1000) const;
    // Completion while typing: rows whose address (without its scheme and
    // "www.") or title holds `text`; addresses that begin with it first,
    // then by visit count and recency.
    std::vector<HistoryEntry> Complete(const QString& text, int limit) const;
    int Count() const;

    bool Delete(const std::vector<qint64>& ids);
    // Forgets every visit (the 历史记录 window's 清除全部, 清除浏览数据).
    bool ClearHistory();

signals:
    // A text for the status bar: the database was rebuilt, or cannot be
    // written (said once per kind of failure).
    void problem(const QString& text);
    // Rows were added, changed or removed.
    void changed();

private:
    bool Open();
    enum class Opened { Ok, Damaged, Failed };
    Opened CreateSchema();
    void MoveDamagedAside();
    // Whether `error` says the file itself is broken (not a database, or
    // corrupt), as opposed to locked, read-only or on a full disk.
    static bool IsDamage(const QSqlError& error);
    void Report(const QString& what, const QString& detail);

    QString m_path;
    QString m_connection;
    QString m_openProblem;
    bool m_opening = false;
    bool m_writeFailureReported = false;
};

}  // namespace browser
