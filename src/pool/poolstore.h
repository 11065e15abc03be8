#pragma once

#include "pool/poolschema.h"
#include "pool/sqlite.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

// The question pool database: a SQLite file with the tables pool and Hints.
class PoolStore
{
public:
    // Opens an existing pool for reading and writing (read-only when the file or folder is
    // write-protected). A missing file, a file that is not a pool or a pool without its tables
    // and fields raises a RuntimeError saying which file, which folder and why.
    static std::shared_ptr<PoolStore> open(const QString &path);
    // Creates a new, empty pool with both tables; the file must not exist yet.
    static std::shared_ptr<PoolStore> create(const QString &path);

    const QString &path() const { return m_db.path(); }
    bool isReadOnly() const { return m_db.isReadOnly(); }
    // Why a pool opened by open() is read-only ("its folder is write-protected"); empty when
    // it is writable.
    QString readOnlyReason() const;
    // What the trainer tells the student once about a read-only pool: which file, which folder,
    // why, and that typed hints cannot be stored. Empty when the pool is writable.
    QString readOnlyNotice() const;
    SqliteDb &db() { return m_db; }

    // The rowids of a table in the order the database delivers it.
    std::vector<std::int64_t> rowids(const TableSpec &table);
    // The fields of one record, NULL as empty text; nothing when the record is gone.
    std::optional<QStringList> record(const TableSpec &table, std::int64_t rowid);
    // The rowids whose field equals the value, ignoring ASCII letter case, in table order.
    std::vector<std::int64_t> find(const TableSpec &table, int field, const QString &value);
    std::vector<std::int64_t> find(PoolField field, const QString &value)
    {
        return find(PoolTable(), FieldIndex(field), value);
    }
    std::vector<std::int64_t> find(HintField field, const QString &value)
    {
        return find(HintsTable(), FieldIndex(field), value);
    }

    // Each write is one transaction: a record is stored whole or not at all.
    std::int64_t insert(const TableSpec &table, const QStringList &values);
    void update(const TableSpec &table, std::int64_t rowid, const std::map<int, QString> &changed);
    void remove(const TableSpec &table, std::int64_t rowid);

    // The number of the first question of an element (its number's first letter, either case)
    // in pool order, or empty.
    QString firstNumberOfElement(QChar element);

    // The bitmap of an imported pool's figure question, from the optional table Figures
    // (GNumber, File); nothing when the pool has no such table or no row for the number.
    std::optional<QString> figureFile(const QString &number);
    // Whether the pool carries table Figures: then it alone decides which questions have a
    // figure, and the built-in catalogue is not consulted.
    bool hasFiguresTable() const { return m_hasFigures; }
    // Opens the pool at the path again after the file it had open was moved, deleted or replaced:
    // whatever stands at the path now must be a pool (a RuntimeError says why not, and the old
    // file stays open).
    void reopen();
    // Looks at the optional tables again, after another program (an import) changed the file.
    void reloadOptionalTables();
    // Changes whenever another connection commits to the file, never by this one's own writes.
    std::int64_t dataVersion();
    // A digest of everything the pool holds (its tables pool, Hints, and the optional Figures,
    // Syllabus and Withdrawn), to tell whether another program changed it: the data version
    // also moves when this connection plays back what a stopped writer left.
    QByteArray contentDigest();

    // While it lives, each commit is one append to a write-ahead log instead of several waits
    // for the disk, for an import that stores many records in a transaction each and keeps that
    // safety. finish() (or the end) makes every commit durable and gives the file back its usual
    // journal. Going back copies the log's pages into the file, which needs room the disk may no
    // longer have when the import failed for want of room: a reserve file beside the pool, as
    // large as the log grows between checkpoints, is given up first.
    class FastCommits
    {
    public:
        explicit FastCommits(PoolStore &store);
        ~FastCommits();
        FastCommits(const FastCommits &) = delete;
        FastCommits &operator=(const FastCommits &) = delete;
        // False when the log stays: another program holds the file open, or the disk has no
        // room even with the reserve given up. Its commits are in the log then, synced.
        bool finish();

    private:
        SqliteDb &m_db;
        QString m_reserve;
        bool m_finished = false;
        bool m_restored = false;
    };

    // Appends many records in one transaction each, reusing one statement.
    class Appender
    {
    public:
        Appender(PoolStore &store, const TableSpec &table);
        std::int64_t append(const QStringList &values);

    private:
        PoolStore &m_store;
        Statement m_insert;
    };

private:
    PoolStore(const QString &path, SqliteDb::Mode mode);
    void ensureIndexes();
    Statement &cached(const QString &key, const QString &sql);

    SqliteDb m_db;
    QString m_readOnlyReason;
    bool m_hasFigures = false;
    std::map<QString, std::unique_ptr<Statement>> m_statements;
};

} // namespace corvane
