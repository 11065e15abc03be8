#include "pool/sqlite.h"

#include "core/runtimeerror.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <chrono>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

bool mayWrite(const QString &path)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
}

// A writer stopped in the middle of a commit leaves a journal that must be played back before
// the file can be read, and a read-only connection cannot do that. Where the file and its folder
// may be written, one read-write connection plays it back first, as any writer would; SQLite
// itself tells a live writer's journal from a stopped one's and leaves the former alone.
void rollBackStoppedCommit(const QString &path)
{
    const QFileInfo journal(path + QStringLiteral("-journal"));
    if (!journal.exists() || journal.size() == 0 || !mayWrite(path) || !mayWrite(journal.absolutePath()))
        return;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
        == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

// A pipe or a device given as the pool would block the first read for ever.
bool isSpecialFile(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISREG(info.st_mode);
}

// SQLite's own busy handler sleeps up to 100 ms between tries. A writer that commits many times a
// second (the tutor) holds the lock for all of each commit, waiting for the disk, and leaves it
// free for a fraction of a millisecond between two: each try lands inside a commit, and the wait
// ends in "locked" after 5 s although the lock was free a hundred times meanwhile. Sleeps of a
// quarter of a millisecond at most find those moments; the deadline stays.
int waitForLock(void *wait, int tries)
{
    auto &busy = *static_cast<SqliteDb::BusyWait *>(wait);
    const auto now = std::chrono::steady_clock::now();
    if (tries == 0)
        busy.since = now;
    else if (now - busy.since >= std::chrono::milliseconds(busy.limit))
        return 0;
    // 20 us at first, growing to 250 us; the odd step keeps two waiting programs out of phase.
    const unsigned sleep = std::min(250u, 20u + 23u * static_cast<unsigned>(tries));
    ::usleep(sleep);
    return 1;
}

// The pool's schema may carry triggers and views written by anyone: the program runs its own
// statements only. Whatever a trigger or a view would do is refused, so that such a statement
// fails with nothing changed instead of faking or wiping rows.
int denySchemaCode(void *, int, const char *, const char *, const char *, const char *triggerOrView)
{
    return triggerOrView ? SQLITE_DENY : SQLITE_OK;
}

} // namespace

SqliteDb::SqliteDb(const QString &path, Mode mode)
    : m_path(path)
    , m_mode(mode)
{
    m_db = open();
}

sqlite3 *SqliteDb::open()
{
    const QString &path = m_path;
    const Mode mode = m_mode;
    if (isSpecialFile(path))
        throw RuntimeError(QStringLiteral("Cannot open \"%1\": it is not a regular file.").arg(path), path,
                           QStringLiteral("it is not a regular file"));
    if (mode == Mode::ReadOnly)
        rollBackStoppedCommit(path);
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
    case Mode::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case Mode::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case Mode::ReadOnlyImmutable:
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        break;
    case Mode::Create:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    }
    const QByteArray name = mode == Mode::ReadOnlyImmutable
                                ? QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded()
                                      + "?immutable=1"
                                : path.toUtf8();
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString reason = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw RuntimeError(QStringLiteral("Cannot open \"%1\": %2.").arg(path, reason));
    }
    sqlite3_extended_result_codes(db, 1);
    // Another trainer, the tutor or the maker's tool may be writing the shared file.
    sqlite3_busy_handler(db, waitForLock, &m_busy);
    sqlite3_set_authorizer(db, denySchemaCode, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // In the rollback journal's mode only EXTRA syncs the folder after the journal is removed;
    // without it a power loss just after a commit can bring the journal back and undo it.
    if (mode == Mode::ReadWrite || mode == Mode::Create)
        sqlite3_exec(db, "PRAGMA synchronous = EXTRA", nullptr, nullptr, nullptr);
    return db;
}

void SqliteDb::reopen()
{
    sqlite3 *fresh = open();
    // Statements still open on the old connection keep it until they are finalized.
    sqlite3_close_v2(m_db);
    m_db = fresh;
}

void SqliteDb::setBusyTimeout(int milliseconds)
{
    m_busy.limit = milliseconds;
}

SqliteDb::~SqliteDb()
{
    sqlite3_close_v2(m_db);
}

namespace {

// SQLite's own words, led by what they mean for the student or the pool maker. The reason holds
// no ": ", so that a caller can take it as the last part of the message.
QString failureReason(sqlite3 *db, const QString &path)
{
    const QString said = QString::fromUtf8(sqlite3_errmsg(db));
    if (sqlite3_extended_errcode(db) == SQLITE_READONLY_ROLLBACK)
        return QStringLiteral("a program was stopped while writing it and left \"%1\" to undo its "
                              "unfinished change, which only a program that may write the file and "
                              "its folder can do; make both writable and open the pool once")
            .arg(QFileInfo(path).fileName() + QStringLiteral("-journal"));
    // SQLite checks before a write that the file at the path is still the one it opened.
    if (sqlite3_extended_errcode(db) == SQLITE_READONLY_DBMOVED)
        return QStringLiteral("\"%1\" was moved or replaced while Corvane ran").arg(QFileInfo(path).fileName());
    switch (sqlite3_errcode(db) & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("another program holds the file locked (%1)").arg(said);
    case SQLITE_READONLY:
        return QStringLiteral("the file or its folder is write-protected (%1)").arg(said);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("the file is damaged (%1)").arg(said);
    case SQLITE_FULL:
        return QStringLiteral("the disk is full (%1)").arg(said);
    case SQLITE_AUTH:
        return QStringLiteral("the pool carries a trigger or a view that would run in its place, which "
                              "Corvane does not allow (%1)")
            .arg(said);
    default:
        return said;
    }
}

RuntimeError::Cause failureCause(sqlite3 *db)
{
    if (sqlite3_extended_errcode(db) == SQLITE_READONLY_DBMOVED)
        return RuntimeError::Cause::Moved;
    switch (sqlite3_errcode(db) & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return RuntimeError::Cause::Busy;
    case SQLITE_FULL:
    case SQLITE_IOERR: // among them a disk that fills while the journal is written
        return RuntimeError::Cause::Full;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return RuntimeError::Cause::ReadOnly;
    default:
        return RuntimeError::Cause::Other;
    }
}

} // namespace

void SqliteDb::fail(const QString &doing) const
{
    const QString reason = failureReason(m_db, m_path);
    throw RuntimeError(QStringLiteral("Cannot %1 in \"%2\": %3.").arg(doing, QFileInfo(m_path).fileName(), reason),
                       m_path, reason)
        .withCause(failureCause(m_db));
}

void SqliteDb::exec(const char *sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(QStringLiteral("run \"%1\"").arg(QString::fromUtf8(sql)));
}

bool SqliteDb::isReadOnly() const
{
    return sqlite3_db_readonly(m_db, "main") == 1;
}

Statement::Statement(SqliteDb &db, const QString &sql)
    : m_db(db)
{
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db.handle(), utf8.constData(), static_cast<int>(utf8.size()), &m_stmt,
                           nullptr)
        != SQLITE_OK)
        db.fail(QStringLiteral("read the tables"));
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement &Statement::bind(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    if (sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()),
                          SQLITE_TRANSIENT)
        != SQLITE_OK)
        m_db.fail(QStringLiteral("prepare a query"));
    return *this;
}

Statement &Statement::bind(int index, std::int64_t value)
{
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        m_db.fail(QStringLiteral("prepare a query"));
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    sqlite3_reset(m_stmt);
    m_db.fail(QStringLiteral("read or write the pool"));
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    if (!data)
        return QString();
    return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column));
}

int Statement::changes() const
{
    return sqlite3_changes(m_db.handle());
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

Transaction::Transaction(SqliteDb &db)
    : m_db(db)
{
    // Inside a caller's transaction this one is part of it: the caller commits or rolls back.
    if (!sqlite3_get_autocommit(m_db.handle())) {
        m_done = true;
        return;
    }
    // A writer that holds the file longer than the busy timeout makes this fail, and then
    // nothing of the record is written.
    if (sqlite3_exec(m_db.handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        m_db.fail(QStringLiteral("store the change"));
}

Transaction::~Transaction()
{
    if (!m_done)
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    if (m_done)
        return;
    if (sqlite3_exec(m_db.handle(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        m_db.fail(QStringLiteral("store the change"));
    m_done = true;
}

QString QuoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace corvane
