#pragma once

namespace corvane {

class SqliteDb;

// Holds one read lock across several statements, for as long as it lives: they see the file as
// it was at one moment, and while another program commits many times a second they wait for its
// lock once instead of once each. Inside a caller's transaction it does nothing. Only for reads:
// a write inside it could not wait for a writer.
class ReadSnapshot
{
public:
    explicit ReadSnapshot(SqliteDb &db);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;

private:
    SqliteDb &m_db;
    bool m_began = false;
};

} // namespace corvane
