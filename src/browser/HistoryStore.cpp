#include "browser/HistoryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <QTimeZone>
#include <QVariant>
#include <atomic>

namespace browser {

namespace {

constexpr int kSchemaVersion = 1;

// The address as completion compares it: without the scheme, "www." and
// the case of its letters, so "git" finds https://github.com/.
QString AddressKey(const QString& address) {
    QString key = address.toLower();
    const qsizetype scheme = key.indexOf(QStringLiteral("://"));
    if (scheme >= 0) key.remove(0, scheme + 3);
    if (key.startsWith(QStringLiteral("www."))) key.remove(0, 4);
    return key;
}

// `text` as a LIKE pattern that matches it literally.
QString LikeLiteral(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_') escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

HistoryEntry EntryFrom(const QSqlQuery& q) {
    HistoryEntry e;
    e.id = q.value(0).toLongLong();
    e.address = q.value(1).toString();
    e.title = q.value(2).toString();
    e.lastVisit = QDateTime::fromMSecsSinceEpoch(q.value(3).toLongLong(), Qt::UTC);
    e.visitCount = q.value(4).toInt();
    return e;
}

const char* const kColumns = "id, address, title, last_visit, visit_count";

}  // namespace

HistoryStore::HistoryStore(const QString& path, QObject* parent) : QObject(parent), m_path(path) {
    m_opening = true;
    Open();
    m_opening = false;
}

HistoryStore::~HistoryStore() {
    if (m_connection.isEmpty()) return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QString HistoryStore::DefaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/history.sqlite");
}

bool HistoryStore::IsRecorded(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

QString HistoryStore::StoredAddress(const QUrl& url) {
    return url.adjusted(QUrl::RemoveUserInfo).toString(QUrl::FullyEncoded);
}

void HistoryStore::Report(const QString& what, const QString& detail) {
    const QString text = detail.isEmpty() ? what : QStringLiteral("%1: %2").arg(what, detail);
    if (m_opening) {
        // The last word of the opening counts: "rebuilt" after "damaged".
        m_openProblem = text;
        return;
    }
    emit problem(text);
}

bool HistoryStore::Open() {
    Q_ASSERT(QThread::currentThread() == thread());
    static std::atomic<int> serial{0};
    const QString name = QStringLiteral("vantiro-history-%1").arg(++serial);
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath())) {
        Report(QStringLiteral("浏览历史无法保存，文件夹无法创建"), info.absolutePath());
        return false;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        Opened opened = Opened::Failed;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(m_path);
            // Another writer on the file (a second window) holds us up this
            // long at most; the visit is then given up, not the UI held.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=100"));
            if (!db.open()) {
                Report(QStringLiteral("浏览历史无法打开"), db.lastError().text());
            } else {
                m_connection = name;
                opened = CreateSchema();
                if (opened != Opened::Ok) db.close();
            }
        }
        if (opened == Opened::Ok) return true;
        m_connection.clear();
        QSqlDatabase::removeDatabase(name);
        // Only a file that is itself broken is moved aside: one that is
        // locked, read-only or on a full disk keeps its history for later.
        if (opened != Opened::Damaged || attempt > 0) break;
        MoveDamagedAside();
    }
    return false;
}

bool HistoryStore::IsDamage(const QSqlError& error) {
    // SQLite's primary result codes (the low byte of an extended one).
    constexpr int kCorrupt = 11;
    constexpr int kNotADatabase = 26;
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == kCorrupt || code == kNotADatabase);
}

HistoryStore::Opened HistoryStore::CreateSchema() {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    auto failed = [&] {
        if (IsDamage(q.lastError())) return Opened::Damaged;
        Report(QStringLiteral("浏览历史无法打开"), q.lastError().text());
        return Opened::Failed;
    };
    // A file that is no database fails here already ("file is not a
    // database"); one with a valid header but damaged pages fails the check.
    if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next()) return failed();
    if (q.value(0).toString() != u"ok") return Opened::Damaged;
    q.finish();
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL"))) return failed();
    q.finish();
    // In WAL mode NORMAL loses at most the last visits on a power cut, never
    // the database.
    if (!q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"))) return failed();
    // Completion reads the whole table at each keystroke: keep it in memory
    // (SQLite takes what it needs, up to this much).
    if (!q.exec(QStringLiteral("PRAGMA cache_size=-65536"))) return failed();
    if (!q.exec(QStringLiteral("PRAGMA mmap_size=268435456"))) return failed();
    const char* const statements[] = {
        "CREATE TABLE IF NOT EXISTS pages ("
        " id INTEGER PRIMARY KEY,"
        " address TEXT NOT NULL UNIQUE,"
        " address_key TEXT NOT NULL,"
        " title TEXT NOT NULL DEFAULT '',"
        " title_key TEXT NOT NULL DEFAULT '',"
        " last_visit INTEGER NOT NULL,"
        " visit_count INTEGER NOT NULL DEFAULT 0)",
        "CREATE INDEX IF NOT EXISTS pages_recent ON pages (last_visit DESC)",
    };
    for (const char* sql : statements) {
        if (!q.exec(QString::fromLatin1(sql))) return failed();
    }
    if (!q.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion))) return failed();
    return Opened::Ok;
}

void HistoryStore::MoveDamagedAside() {
    const QString aside = m_path + QStringLiteral(".damaged");
    QFile::remove(aside);
    QFile::rename(m_path, aside);
    // The journal and shared memory belong to the damaged file.
    QFile::remove(m_path + QStringLiteral("-wal"));
    QFile::remove(m_path + QStringLiteral("-shm"));
    Report(QStringLiteral("浏览历史已损坏，已另存为 %1 并重新开始").arg(aside), QString());
}

void HistoryStore::RecordVisit(const QUrl& url, const QString& title, const QDateTime& when) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!IsOpen() || !IsRecorded(url)) return;
    const QString address = StoredAddress(url);
    // A page without a title reports a null text, which would bind as NULL.
    const QString shown = title.isNull() ? QStringLiteral("") : title;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "INSERT INTO pages (address, address_key, title, title_key, last_visit, visit_count)"
        " VALUES (:address, :key, :title, :titleKey, :time, 1)"
        " ON CONFLICT(address) DO UPDATE SET visit_count = visit_count + 1,"
        " last_visit = excluded.last_visit,"
        " title = CASE WHEN excluded.title = '' THEN title ELSE excluded.title END,"
        " title_key = CASE WHEN excluded.title = '' THEN title_key ELSE excluded.title_key END"));
    q.bindValue(QStringLiteral(":address"), address);
    q.bindValue(QStringLiteral(":key"), AddressKey(address));
    q.bindValue(QStringLiteral(":title"), shown);
    q.bindValue(QStringLiteral(":titleKey"), shown.toLower());
    q.bindValue(QStringLiteral(":time"), when.toMSecsSinceEpoch());
    if (!q.exec()) {
        if (!m_writeFailureReported) {
            m_writeFailureReported = true;
            Report(QStringLiteral("浏览历史无法写入"), q.lastError().text());
        }
        return;
    }
    emit changed();
}

void HistoryStore::UpdateTitle(const QUrl& url, const QString& title) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!IsOpen() || !IsRecorded(url) || title.isEmpty()) return;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "UPDATE pages SET title = :title, title_key = :titleKey WHERE address = :address"));
    q.bindValue(QStringLiteral(":title"), title);
    q.bindValue(QStringLiteral(":titleKey"), title.toLower());
    q.bindValue(QStringLiteral(":address"), StoredAddress(url));
    if (!q.exec()) {
        if (!m_writeFailureReported) {
            m_writeFailureReported = true;
            Report(QStringLiteral("浏览历史无法写入"), q.lastError().text());
        }
        return;
    }
    if (q.numRowsAffected() > 0) emit changed();
}

std::vector<HistoryEntry> HistoryStore::Search(const QString& text, int limit) const {
    std::vector<HistoryEntry> rows;
    if (!IsOpen()) return rows;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT %1 FROM pages"
                             " WHERE address LIKE :p ESCAPE '\\' OR title LIKE :p ESCAPE '\\'"
                             " ORDER BY last_visit DESC LIMIT :n")
                  .arg(QString::fromLatin1(kColumns)));
    q.bindValue(QStringLiteral(":p"), QStringLiteral("%%1%").arg(LikeLiteral(text)));
    q.bindValue(QStringLiteral(":n"), limit);
    if (!q.exec()) return rows;
    while (q.next()) rows.push_back(EntryFrom(q));
    return rows;
}

std::vector<HistoryEntry> HistoryStore::Complete(const QString& text, int limit) const {
    std::vector<HistoryEntry> rows;
    const QString key = AddressKey(text.trimmed());
    if (!IsOpen() || key.isEmpty() || limit <= 0) return rows;
    // One pass over the table: instr() on the lower-cased columns is a plain
    // byte search (LIKE's pattern matching cost several times as much), and
    // a top-N sort keeps only `limit` rows. Walking the rank index instead
    // looks each row up on its own and was slower whenever few rows match.
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1, instr(address_key, :key) = 1 AS prefix FROM pages"
                             " WHERE instr(address_key, :key) OR instr(title_key, :word)"
                             " ORDER BY prefix DESC, visit_count DESC, last_visit DESC LIMIT :n")
                  .arg(QString::fromLatin1(kColumns)));
    q.bindValue(QStringLiteral(":key"), key);
    q.bindValue(QStringLiteral(":word"), text.trimmed().toLower());
    q.bindValue(QStringLiteral(":n"), limit);
    if (!q.exec()) return rows;
    while (q.next()) rows.push_back(EntryFrom(q));
    return rows;
}

int HistoryStore::Count() const {
    if (!IsOpen()) return 0;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec(QStringLiteral("SELECT count(*) FROM pages")) || !q.next()) return 0;
    return q.value(0).toInt();
}

bool HistoryStore::Delete(const std::vector<qint64>& ids) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!IsOpen()) return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction()) return false;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("DELETE FROM pages WHERE id = :id"));
    for (qint64 id : ids) {
        q.bindValue(QStringLiteral(":id"), id);
        if (!q.exec()) {
            db.rollback();
            Report(QStringLiteral("浏览历史无法删除"), q.lastError().text());
            return false;
        }
    }
    if (!db.commit()) {
        Report(QStringLiteral("浏览历史无法删除"), db.lastError().text());
        db.rollback();
        return false;
    }
    emit changed();
    return true;
}

bool HistoryStore::ClearHistory() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!IsOpen()) return false;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec(QStringLiteral("DELETE FROM pages"))) {
        Report(QStringLiteral("浏览历史无法清除"), q.lastError().text());
        return false;
    }
    emit changed();
    return true;
}

}  // namespace browser
