#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

namespace corvane {

// A thin owner of one SQLite connection. Every failure raises a RuntimeError that names the
// file and SQLite's reason. A path that is not a regular file is refused before it is opened.
// Every connection waits up to 5 s for another program's lock, trying again every 250 us at
// most; refuses whatever a trigger or a view of the file would run; and, when it may write,
// syncs each commit with the folder (synchronous EXTRA).
class SqliteDb
{
public:
    // ReadOnlyImmutable: read-only for a file that nothing can change meanwhile (its folder is
    // write-protected), so SQLite needs no lock files beside it.
    enum class Mode { ReadWrite, ReadOnly, ReadOnlyImmutable, Create };
    SqliteDb(const QString &path, Mode mode);
    ~SqliteDb();
    SqliteDb(const SqliteDb &) = delete;
    SqliteDb &operator=(const SqliteDb &) = delete;

    // Opens the file at the path again, in the same mode: another file may stand there now. A
    // RuntimeError, with the old connection kept, when it cannot be opened.
    void reopen();

    void exec(const char *sql);
    bool isReadOnly() const;
    // How long a statement waits for another connection's lock (5 s from the open on).
    void setBusyTimeout(int milliseconds);
    int busyTimeout() const { return m_busy.limit; }
    sqlite3 *handle() const { return m_db; }
    const QString &path() const { return m_path; }
    [[noreturn]] void fail(const QString &doing) const;

    // The wait for a lock under way: when it began and how long it may last.
    struct BusyWait
    {
        std::chrono::steady_clock::time_point since;
        int limit = 5000; // milliseconds
    };

private:
    sqlite3 *open();

    sqlite3 *m_db = nullptr;
    QString m_path;
    Mode m_mode;
    BusyWait m_busy;
};

// A shorter wait for locks while it lives: a try that must not hold up a window.
class ShortBusyWait
{
public:
    ShortBusyWait(SqliteDb &db, int milliseconds)
        : m_db(db)
        , m_before(db.busyTimeout())
    {
        db.setBusyTimeout(milliseconds);
    }
    ~ShortBusyWait() { m_db.setBusyTimeout(m_before); }
    ShortBusyWait(const ShortBusyWait &) = delete;
    ShortBusyWait &operator=(const ShortBusyWait &) = delete;

private:
    SqliteDb &m_db;
    int m_before;
};

// A prepared statement; values are always bound as parameters, never pasted into the SQL.
class Statement
{
public:
    Statement(SqliteDb &db, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, const QString &value);
    Statement &bind(int index, std::int64_t value);
    // Steps once; true while a row is there.
    bool step();
    void reset();
    int columnCount() const;
    // NULL reads as the empty text.
    QString text(int column) const;
    std::int64_t integer(int column) const;
    // The rows the last INSERT, UPDATE or DELETE of the connection changed.
    int changes() const;

private:
    SqliteDb &m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// Commits on commit(), rolls back when left otherwise: a record is written whole or not at all.
class Transaction
{
public:
    explicit Transaction(SqliteDb &db);
    ~Transaction();
    void commit();

private:
    SqliteDb &m_db;
    bool m_done = false;
};

// Quotes an identifier that comes from our own table descriptions.
QString QuoteIdentifier(const QString &name);

} // namespace corvane
