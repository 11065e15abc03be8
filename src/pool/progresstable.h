#pragma once

#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace corvane {

class SqliteDb;

// The progress log of a pool, table Progress (GNumber TEXT, AnsweredAt TEXT, Mode TEXT,
// Correct INTEGER, Digest TEXT): appended to, never changed or shortened. What its rows mean is
// the study library's business; here they are stored and read.
struct ProgressRecord
{
    QString number;
    QString answeredAt;
    QString mode;
    bool correct = false;
    QString digest;
};

bool HasProgressTable(SqliteDb &db);
// Creates the table when it is missing.
void CreateProgressTable(SqliteDb &db);
// Appends the rows in one transaction: all of them are stored, or none.
void AppendProgress(SqliteDb &db, const std::vector<ProgressRecord> &rows);
// Appends the rows in one transaction, each under a savepoint of its own, and leaves out those the
// pool refuses for a reason of their own (a constraint of an odd pool): their indexes are
// returned, and `reason` says why the first was refused. A failure of the pool as a whole (busy,
// full, write-protected, moved) stores none and raises its RuntimeError.
std::vector<size_t> AppendProgressLeavingOut(SqliteDb &db, const std::vector<ProgressRecord> &rows, QString &reason);
// Every row in the order written, as SQLite holds its texts (UTF-8): a log of a million answers
// is read whole when the progress window opens, and most rows need no text of their own.
struct ProgressBytes
{
    std::int64_t rowid = 0;
    QByteArrayView number, answeredAt, mode;
    bool correct = false;
    QByteArrayView digest;
};
void ForEachProgress(SqliteDb &db, const std::function<void(const ProgressBytes &row)> &visit);
// No more rows than this are in the log (the span of their rowids, which an append-only log fills
// exactly); 0 without the table or rows.
std::int64_t ProgressRowsAtMost(SqliteDb &db);

} // namespace corvane
