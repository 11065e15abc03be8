/*
 * Stores and reads a pool's Progress table through the SqliteDb, Statement and Transaction
 * wrappers. The writers create the table inside their own transaction and reuse one prepared
 * insert for all rows. AppendProgress stores every row or none. AppendProgressLeavingOut puts each
 * row under a savepoint, so a refused row rolls back alone. The readers return nothing when the
 * table is absent: ForEachProgress streams rows in rowid order, and ProgressRowsAtMost bounds the
 * row count by the rowid span.
 */
#include "pool/progresstable.h"

#include "pool/optionaltables.h"
#include "pool/sqlite.h"
#include "pool/tablereader.h"

#include "core/runtimeerror.h"

#include <QFileInfo>

#include <limits>


namespace corvane {


bool HasProgressTable(SqliteDb &db)
{
    return HasTable(db, QStringLiteral("Progress"));
}

void CreateProgressTable(SqliteDb &db)
{
    // IF NOT EXISTS makes the call do nothing once the table exists, so each append can issue it.
    db.exec("CREATE TABLE IF NOT EXISTS Progress (GNumber TEXT NOT NULL, AnsweredAt TEXT NOT NULL, "
            "Mode TEXT NOT NULL, Correct INTEGER NOT NULL, Digest TEXT NOT NULL)");
}

namespace {

constexpr const char *kInsertProgress =
    "INSERT INTO Progress (GNumber, AnsweredAt, Mode, Correct, Digest) VALUES (?1, ?2, ?3, ?4, ?5)";

// Resets before binding so the shared statement can be reused after the previous row's step.
// Correct is stored as 1 or 0.
void insertProgress(SqliteDb &db, Statement &insert, const ProgressRecord &row)
{
    insert.reset();
    insert.bind(1, row.number)
        .bind(2, row.answeredAt)
        .bind(3, row.mode)
        .bind(4, std::int64_t(row.correct ? 1 : 0))
        .bind(5, row.digest);
    insert.step();
    // Anything else than the one row asked for is the file's own doing; nothing is kept.
    if (insert.changes() != 1) {
        const QString reason = QStringLiteral("the pool stored %1 rows for one answer").arg(insert.changes());
        throw RuntimeError(QStringLiteral("Cannot store the answer in \"%1\": %2.")
                               .arg(QFileInfo(db.path()).fileName(), reason),
                           db.path(), reason);
    }
}

} // namespace

// Empty input returns before any transaction, so no table is created. Otherwise the table is
// created inside the same transaction as the rows and is committed together with them.
void AppendProgress(SqliteDb &db, const std::vector<ProgressRecord> &rows)
{
    if (rows.empty())
        return;
    Transaction transaction(db);
    CreateProgressTable(db);
    Statement insert(db, QString::fromLatin1(kInsertProgress));
    for (const ProgressRecord &row : rows)
        insertProgress(db, insert, row);
    transaction.commit();
}

std::vector<size_t> AppendProgressLeavingOut(SqliteDb &db, const std::vector<ProgressRecord> &rows, QString &reason)
{
    std::vector<size_t> refused;
    if (rows.empty())
        return refused;
    Transaction transaction(db);
    CreateProgressTable(db);
    Statement insert(db, QString::fromLatin1(kInsertProgress));
    // Each row gets its own savepoint, and RELEASE runs after success and after ROLLBACK TO alike,
    // so savepoints never pile up. For example, five rows with rows 1 and 3 refused return {1, 3},
    // and reason comes from row 1.
    for (size_t i = 0; i < rows.size(); ++i) {
        db.exec("SAVEPOINT progress_row");
        try {
            insertProgress(db, insert, rows[i]);
        } catch (const RuntimeError &error) {
            // The statement is reset after a failed step so the next row can bind to it.
            insert.reset();
            // An error for which passes() is true leaves the loop and stores nothing; any other
            // error only drops this row.
            if (error.passes())
                throw; // the transaction rolls back: nothing stored
            db.exec("ROLLBACK TO progress_row");
            if (refused.empty())
                reason = error.reason();
            refused.push_back(i);
        }
        db.exec("RELEASE progress_row");
    }
    transaction.commit();
    return refused;
}

void ForEachProgress(SqliteDb &db, const std::function<void(const ProgressBytes &row)> &visit)
{
    if (!HasProgressTable(db))
        return;
    ForEachRow(db, "SELECT rowid, GNumber, AnsweredAt, Mode, Correct, Digest FROM Progress ORDER BY rowid",
               QStringLiteral("read the progress log"), [&](const RowBytes &row) {
                   visit({row.integer(0), row.bytes(1), row.bytes(2), row.bytes(3), row.integer(4) == 1,
                          row.bytes(5)});
               });
}

// The third column is 1 for an empty table, which leaves span at 0. Otherwise span is max minus
// min plus one: rowids 5 to 104 give 100.
std::int64_t ProgressRowsAtMost(SqliteDb &db)
{
    if (!HasProgressTable(db))
        return 0;
    std::int64_t span = 0;
    // Each in a query of its own, where SQLite takes it from one end of the table.
    ForEachRow(db,
               "SELECT (SELECT min(rowid) FROM Progress), (SELECT max(rowid) FROM Progress), "
               "NOT EXISTS (SELECT 1 FROM Progress)",
               QStringLiteral("read the progress log"), [&](const RowBytes &row) {
                   if (row.integer(2) != 0)
                       return;
                   // Unsigned: rowids from one end of the 64-bit range to the other do not overflow.
                   const std::uint64_t width = std::uint64_t(row.integer(1)) - std::uint64_t(row.integer(0));
                   constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
                   // When width is at least the int64 maximum, adding one would overflow, so the
                   // result is clamped to that maximum.
                   span = width >= std::uint64_t(most) ? most : std::int64_t(width) + 1;
               });
    return span;
}

} // namespace corvane
