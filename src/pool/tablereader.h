#pragma once

#include "pool/poolschema.h"

#include <QByteArrayView>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

struct sqlite3_stmt;

namespace corvane {

class SqliteDb;

// Whole tables read at once, for readers that take every row (the study model, the check):
// rows come as SQLite holds them, without a copy per field.

// One row of a query being stepped; valid only during the call that hands it over.
class RowBytes
{
public:
    explicit RowBytes(sqlite3_stmt *statement) : m_statement(statement) {}
    QByteArrayView bytes(int column) const; // UTF-8; NULL as empty
    std::int64_t integer(int column) const;

private:
    sqlite3_stmt *m_statement;
};

// Steps `sql` (our own text, no values) and hands each row to `visit`; a RuntimeError saying what
// was being done when SQLite fails.
void ForEachRow(SqliteDb &db, const char *sql, const QString &doing, const std::function<void(const RowBytes &)> &visit);

// Every record of a table in rowid order: its rowid and its fields as text (NULL as empty).
void ForEachRecord(SqliteDb &db, const TableSpec &table,
                   const std::function<void(std::int64_t rowid, const QStringList &fields)> &visit);

// The number of records of table pool.
std::int64_t CountPoolRecords(SqliteDb &db);
// Every record of table pool in rowid order: its rowid and its seven fields (GNumber, Question,
// A, B, C, D, answer) as SQLite holds them (UTF-8).
void ForEachPoolRecord(SqliteDb &db,
                       const std::function<void(std::int64_t rowid, const std::array<QByteArrayView, 7> &fields)> &visit);

} // namespace corvane
