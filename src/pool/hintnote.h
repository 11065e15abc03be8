#pragma once

#include <QString>

#include <cstdint>

namespace corvane {

class PoolStore;

// Stores a note the student wrote on a question without a hint as that question's hint: a new
// Hints row whose GN is the question's number exactly as table pool holds it, so that the
// trainer and Learn find it as they find any hint. `questionRowid` is the question's rowid in
// table pool. False, storing nothing, when the question has a hint already (by its number as
// stored or without its surrounding spaces, as the windows look it up), the question is gone or
// the note is blank. A RuntimeError when the pool cannot take it.
bool AddHintWhereNone(PoolStore &store, std::int64_t questionRowid, const QString &note);

} // namespace corvane
