#pragma once

#include "pool/accesstable.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace corvane {

// Writing a whole new pool safely: into a partial file beside the target, moved into place
// only when complete, so that no half-written pool ever carries the pool's name.

// For each field, its column among the given ones, matched ignoring letter case; a RuntimeError
// naming the missing fields when some are not there.
std::vector<int> FieldColumns(const QString &table, const QStringList &columns,
                              const QStringList &fields);

// Raises a RuntimeError when something already stands at the target.
void RequireFreeName(const QString &target);

// A name beside target that nothing has yet ("tolvin2.mdb.partial-1a2b3c4d").
QString PartialName(const QString &target);
// Whether a file name is one of PartialName's, left behind by a writer that was stopped.
bool IsPartialName(const QString &fileName);
// SQLite's files for a database: the file and its journals.
void RemoveDatabaseFiles(const QString &path);
// Moves a finished pool from its partial name to target, which must still be free; on failure
// the partial file is removed and a RuntimeError gives the reason.
void MovePoolIntoPlace(const QString &partial, const QString &target);

// Writes tables already read (fields picked from the columns by name ignoring letter case;
// hints may be null: no Hints table) as a new pool at sqlitePath, which must not exist. Each
// element gets a row of kind access in table Sources, titled sourceTitle (the Access file's name).
AccessConversion WritePool(const AccessTable &pool, const AccessTable *hints,
                           const QString &sqlitePath, const QString &sourceTitle = QString());
// The same, replacing the file at path and keeping the original beside it (ReplaceKeepingOriginal).
AccessConversion WritePoolInPlace(const AccessTable &pool, const AccessTable *hints,
                                  const QString &path, const QString &sourceTitle = QString());

} // namespace corvane
