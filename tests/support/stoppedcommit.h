#pragma once

// A pool as a writer killed in the middle of its commit leaves it: part of the transaction
// already in the file, and the journal that undoes it beside it.

#include "pool/sqlite.h"

#include <QFile>
#include <QString>

namespace corvane::test {

// Copies the pool at `pool` to `copy` (and its journal to copy + "-journal") while a large
// transaction is half written into it; the pool itself stays as it was.
inline bool copyStoppedCommit(const QString &pool, const QString &copy)
{
    SqliteDb db(pool, SqliteDb::Mode::ReadWrite);
    // A small page cache spills the transaction's pages into the file before the commit.
    db.exec("PRAGMA cache_size = 10");
    db.exec("BEGIN IMMEDIATE");
    {
        Statement insert(db, QStringLiteral("INSERT INTO pool (GNumber, Question, A, B, C, D, answer) "
                                            "VALUES ('T9Z99', ?1, 'a', 'b', 'c', 'd', '1')"));
        for (int i = 0; i < 2000; ++i) {
            insert.bind(1, QString(1000, QLatin1Char('x')));
            insert.step();
            insert.reset();
        }
    }
    const bool copied = QFile::copy(pool, copy) && QFile::copy(pool + QStringLiteral("-journal"),
                                                               copy + QStringLiteral("-journal"));
    db.exec("ROLLBACK");
    return copied && QFile(copy).size() > QFile(pool).size();
}

} // namespace corvane::test
