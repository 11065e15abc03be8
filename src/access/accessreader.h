#pragma once

#include "pool/accesstable.h"

#include <QString>
#include <QStringList>

namespace corvane {

// Reading Microsoft Access pools through mdbtools. Only the maker's tool links this: mdbtools
// can loop for ever on a damaged file, so the trainer converts in a child process.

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

// The user tables of an Access file in catalogue order.
QStringList AccessTableNames(const QString &path);
// A whole table, its name matched ignoring letter case.
AccessTable ReadAccessTable(const QString &path, const QString &name);

} // namespace corvane
