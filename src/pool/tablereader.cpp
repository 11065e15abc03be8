/*
 * Reads whole tables from SQLite without copying each field. ForEachRow prepares a fixed query,
 * wraps the statement in one RowBytes view and hands every stepped row to a callback.
 * ForEachRecord, CountPoolRecords and ForEachPoolRecord build their queries on it, with the rowid
 * in column 0 and the fields from column 1 on.
 */
#include "pool/tablereader.h"

#include "pool/sqlite.h"

#include <sqlite3.h>

#include <memory>

namespace corvane {

QByteArrayView RowBytes::bytes(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    // A NULL column gives a null pointer, which becomes an empty view of length 0; the text is
    // fetched before the byte count so the count describes that text.
    return QByteArrayView(data ? data : "", sqlite3_column_bytes(m_statement, column));
}

std::int64_t RowBytes::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

void ForEachRow(SqliteDb &db, const char *sql, const QString &doing, const std::function<void(const RowBytes &)> &visit)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &statement, nullptr) != SQLITE_OK)
        db.fail(doing);
    // Finalises the statement on every way out, including when `visit` throws or the error path
    // below throws.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> finalise(statement, sqlite3_finalize);
    // One view serves every row; the bytes it hands out point into SQLite's buffers and are
    // replaced by the next step.
    const RowBytes row(statement);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        visit(row);
    // Anything but SQLITE_DONE after the last row is an error, raised with `doing` as the action.
    if (rc != SQLITE_DONE)
        db.fail(doing);
}

void ForEachRecord(SqliteDb &db, const TableSpec &table,
                   const std::function<void(std::int64_t rowid, const QStringList &fields)> &visit)
{
    const QByteArray sql = QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid")
                               .arg(QuotedFieldList(table), QuoteIdentifier(table.name))
                               .toUtf8();
    const auto count = table.fields.size();
    ForEachRow(db, sql.constData(), QStringLiteral("read table %1").arg(table.name), [&](const RowBytes &row) {
        QStringList fields;
        fields.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            fields << QString::fromUtf8(row.bytes(int(i) + 1));
        visit(row.integer(0), fields);
    });
}

std::int64_t CountPoolRecords(SqliteDb &db)
{
    std::int64_t count = 0;
    // count(*) always yields exactly one row, so the callback sets `count` once.
    ForEachRow(db, "SELECT count(*) FROM pool", QStringLiteral("read the tables"),
               [&](const RowBytes &row) { count = row.integer(0); });
    return count;
}

void ForEachPoolRecord(SqliteDb &db,
                       const std::function<void(std::int64_t rowid, const std::array<QByteArrayView, 7> &fields)> &visit)
{
    ForEachRow(db, "SELECT rowid, GNumber, Question, A, B, C, D, answer FROM pool ORDER BY rowid",
               QStringLiteral("read the tables"), [&](const RowBytes &row) {
                   std::array<QByteArrayView, 7> fields;
                   for (int i = 0; i < 7; ++i)
                       fields[size_t(i)] = row.bytes(i + 1);
                   visit(row.integer(0), fields);
               });
}

} // namespace corvane
