#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace corvane {

// What a conversion of an Access pool did.
struct AccessConversion
{
    QString keptOriginal; // where the Access file now is (in-place conversion), else empty
    int questions = 0;
    int hints = 0;
    bool hadHints = false; // the Access file had a Hints table; without one the pool gets an empty one
};

// Converts the Access pool at accessPath into a new SQLite pool at sqlitePath (which must not
// exist). The pool is written to a temporary file beside the target and moved into place only
// when complete. Raises RuntimeError with a clear reason ("no table pool", ...).
// Table pool is required, table Hints is optional; names of tables and fields are matched
// ignoring letter case, fields beyond the pool's are left out, records keep their order.
AccessConversion ConvertAccessPool(const QString &accessPath, const QString &sqlitePath);

// Converts the Access pool at path in place: the original is kept beside it as path + ".access"
// (or ".access.1", ".access.2", ... never overwriting) and a SQLite pool takes its name.
// On failure the original stays at path and nothing else is left.
AccessConversion ConvertAccessPoolInPlace(const QString &path);

// One table of an Access file as text, records in file order. NULL reads as empty text,
// numbers with a decimal point, dates as "YYYY-MM-DD hh:mm:ss", booleans as 0 and 1.
struct AccessTable
{
    QString name;
    QStringList columns;
    QList<QStringList> rows;
};

// The user tables of an Access file in catalogue order.
QStringList AccessTableNames(const QString &path);
// A whole table, its name matched ignoring letter case.
AccessTable ReadAccessTable(const QString &path, const QString &name);

// The writing half of a conversion, for tables already read: fields are picked from the
// columns by name ignoring letter case; hints may be null (no Hints table).
AccessConversion WritePool(const AccessTable &pool, const AccessTable *hints,
                           const QString &sqlitePath);
// The same, replacing the file at path and keeping it as ConvertAccessPoolInPlace does.
AccessConversion WritePoolInPlace(const AccessTable &pool, const AccessTable *hints,
                                  const QString &path);

} // namespace corvane
