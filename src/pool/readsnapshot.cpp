#include "pool/readsnapshot.h"

#include "pool/sqlite.h"

#include <sqlite3.h>

namespace corvane {

ReadSnapshot::ReadSnapshot(SqliteDb &db)
    : m_db(db)
{
    // Deferred: the lock is taken by the first read, which waits for it as any read does.
    if (sqlite3_get_autocommit(db.handle()))
        m_began = sqlite3_exec(db.handle(), "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
}

ReadSnapshot::~ReadSnapshot()
{
    if (m_began)
        sqlite3_exec(m_db.handle(), "COMMIT", nullptr, nullptr, nullptr);
}

} // namespace corvane
