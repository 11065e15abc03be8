/*
 * Turns a student's note into a Hints row for a question that has none, taking the number from
 * table pool and checking both its stored and its trimmed form before inserting.
 */
#include "pool/hintnote.h"

#include "core/text.h"
#include "pool/poolstore.h"

namespace corvane {

bool AddHintWhereNone(PoolStore &store, std::int64_t questionRowid, const QString &note)
{
    if (note.trimmed().isEmpty())
        return false;
    const std::optional<QStringList> question = store.record(PoolTable(), questionRowid);
    if (!question || question->isEmpty())
        return false;
    const QString &number = Field(*question, PoolField::GNumber);
    if (!store.find(HintField::GN, number).empty())
        return false;
    const QString trimmed = Trim(number);
    // The second lookup runs only when trimming changes the number.
    if (trimmed != number && !store.find(HintField::GN, trimmed).empty())
        return false;
    store.insert(HintsTable(), {number, note});
    return true;
}

} // namespace corvane
