/*
 * Builds a complete pool file from tables already read, then puts it under its final name.
 * writePartial fills a fresh SQLite file with a random partial name beside the target, in one
 * transaction. WritePool moves that file onto a name that must still be free, through
 * MovePoolIntoPlace. WritePoolInPlace swaps it over an existing file through
 * ReplaceKeepingOriginal. Whenever a step fails, the partial file and its journals are deleted,
 * and the public functions rethrow the reason with the target path in the message.
 */
#include "pool/poolwriter.h"

#include "core/paths.h"
#include "core/runtimeerror.h"
#include "core/text.h"
#include "pool/elementsources.h"
#include "pool/poolschema.h"
#include "pool/poolstore.h"
#include "pool/poolswap.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <memory>
#include <vector>

namespace corvane {

namespace {

// Writes both tables into a new file beside target and returns its name; on failure nothing
// of it remains.
QString writePartial(const AccessTable &pool, const AccessTable *hints, const QString &target,
                     const QString &sourceTitle, AccessConversion &done)
{
    // Fields first: a table without them never gets as far as a file.
    const std::vector<int> poolColumns = FieldColumns(PoolTable().name, pool.columns,
                                                      PoolTable().fields);
    // Hint columns are looked up only when a Hints table was given; the empty vector is never
    // indexed, because append is not called for it.
    const std::vector<int> hintColumns = hints ? FieldColumns(HintsTable().name, hints->columns,
                                                              HintsTable().fields)
                                               : std::vector<int>();
    // The partial file sits beside the target, so the final rename stays within one directory.
    const QString partial = PartialName(target);
    try {
        std::shared_ptr<PoolStore> store = PoolStore::create(partial);
        // One transaction: the partial file is either empty or whole, and it is fast.
        store->db().exec("BEGIN");
        // Copies each row into one reused list in field order; QList::value gives an empty text
        // for a column index past a short row's end. Returns the row count that the caller stores
        // in done.
        const auto append = [&](const TableSpec &into, const AccessTable &table,
                                const std::vector<int> &columns) {
            PoolStore::Appender appender(*store, into);
            QStringList values(qsizetype(columns.size()));
            for (const QStringList &row : table.rows) {
                for (std::size_t i = 0; i < columns.size(); ++i)
                    values[qsizetype(i)] = row.value(columns[i]);
                appender.append(values);
            }
            return int(table.rows.size());
        };
        done.questions = append(PoolTable(), pool, poolColumns);
        done.hints = hints ? append(HintsTable(), *hints, hintColumns) : 0;
        done.hadHints = hints != nullptr;
        QList<QChar> elements;
        // Column of GNumber in the source table. Each distinct upper-cased first letter of a
        // trimmed number becomes an element, in first-seen order. For example, "g1a01" and "G2B03"
        // give only 'G', while a number that is empty or starts with a digit adds none.
        const int numbers = poolColumns[static_cast<std::size_t>(FieldIndex(PoolField::GNumber))];
        for (const QStringList &row : pool.rows) {
            const QString number = row.value(numbers).trimmed();
            if (!number.isEmpty() && number.at(0).isLetter() && !elements.contains(number.at(0).toUpper()))
                elements << number.at(0).toUpper();
        }
        // One timestamp is shared by the Sources rows of every element written in this pool.
        const QString now = SourceTimestamp(QDateTime::currentDateTimeUtc());
        for (QChar element : elements)
            SetSource(store->db(), ElementSource{element, SourceKind::Access, sourceTitle, now});
        store->db().exec("COMMIT");
    } catch (const RuntimeError &error) {
        RemoveDatabaseFiles(partial);
        const QString reason = error.reason();
        throw RuntimeError::reasonOnly(QStringLiteral("writing \"%1\" failed: %2").arg(ShownPath(target), reason));
    } catch (...) {
        RemoveDatabaseFiles(partial);
        throw;
    }
    return partial;
}

} // namespace

// Used after a complete partial file exists. It tells a target that appeared since RequireFreeName
// apart from other rename failures, and it always removes the partial file before throwing.
void MovePoolIntoPlace(const QString &partial, const QString &target)
{
    QFile file(partial);
    // QFile::rename never replaces an existing file.
    if (!file.rename(target)) {
        const QString reason = QFileInfo::exists(target)
                                   ? QStringLiteral("\"%1\" appeared meanwhile").arg(ShownPath(target))
                                   : file.errorString();
        RemoveDatabaseFiles(partial);
        throw RuntimeError::reasonOnly(QStringLiteral("cannot move the new pool to \"%1\": %2")
                          .arg(ShownPath(target), reason));
    }
}

namespace {

// Builds the full sentence "Cannot <doing> "<path>": <reason>." and keeps the path and the bare
// reason in the error as well.
[[noreturn]] void rethrowFor(const char *doing, const QString &path, const RuntimeError &error)
{
    throw RuntimeError(QStringLiteral("Cannot %1 \"%2\": %3.")
                           .arg(QLatin1String(doing), ShownPath(path), error.reason()),
                       path, error.reason());
}

} // namespace

// For each field of the table, its column; a clear reason when fields are missing.
std::vector<int> FieldColumns(const QString &table, const QStringList &columns,
                              const QStringList &fields)
{
    // Every field is looked up even after a miss, so one error names all the missing fields at
    // once. For example, a table lacking A and B gives "table <name> has no fields A, B".
    std::vector<int> indexes;
    QStringList missing;
    for (const QString &field : fields) {
        indexes.push_back(IndexIgnoringCase(columns, field));
        if (indexes.back() < 0)
            missing << field;
    }
    if (!missing.isEmpty())
        throw RuntimeError::reasonOnly(QStringLiteral("table %1 has no field%2 %3")
                          .arg(table, missing.size() > 1 ? QStringLiteral("s") : QString(),
                               missing.join(QStringLiteral(", "))));
    return indexes;
}

// Removes the database and its three SQLite side files; a side file that does not exist is simply
// not removed.
void RemoveDatabaseFiles(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// Draws a 32-bit random number formatted as eight zero-padded lowercase hex digits, the form
// IsPartialName matches. For example, 0x1a2b gives ".partial-00001a2b". It draws again while the
// name or its journal already exists.
QString PartialName(const QString &target)
{
    for (;;) {
        const QString name = target + QStringLiteral(".partial-%1")
                                          .arg(QRandomGenerator::global()->generate(), 8, 16,
                                               QLatin1Char('0'));
        if (!QFileInfo::exists(name) && !QFileInfo::exists(name + QLatin1String("-journal")))
            return name;
    }
}

bool IsPartialName(const QString &fileName)
{
    // Compiled once; anchored at the end, so only a name that ends in the suffix counts.
    static const QRegularExpression partial(QStringLiteral("\\.partial-[0-9a-f]{8}$"));
    return partial.match(fileName).hasMatch();
}

void RequireFreeName(const QString &target)
{
    // QFileInfo::exists follows symbolic links, so a dangling link reports false; the isSymLink
    // test catches it.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        throw RuntimeError::reasonOnly(QStringLiteral("\"%1\" already exists").arg(ShownPath(target)));
}

AccessConversion WritePool(const AccessTable &pool, const AccessTable *hints,
                           const QString &target, const QString &sourceTitle)
{
    // The name is checked before anything is written, and checked again by the rename in
    // MovePoolIntoPlace, in case a file appears meanwhile.
    try {
        RequireFreeName(target);
        AccessConversion done;
        MovePoolIntoPlace(writePartial(pool, hints, target, sourceTitle, done), target);
        return done;
    } catch (const RuntimeError &error) {
        // rethrowFor never returns, so no value is needed after the handler.
        rethrowFor("write the pool", target, error);
    }
}

// Here path must already exist, the opposite of WritePool's rule.
AccessConversion WritePoolInPlace(const AccessTable &pool, const AccessTable *hints,
                                  const QString &path, const QString &sourceTitle)
{
    try {
        if (!QFileInfo::exists(path))
            throw RuntimeError::reasonOnly(QStringLiteral("the file does not exist"));
        AccessConversion done;
        const QString partial = writePartial(pool, hints, path, sourceTitle, done);
        // Whoever could read or write the old pool can do the same with the new one.
        QFile::setPermissions(partial, QFile::permissions(path));
        // keptOriginal tells the caller which ".access" name the old file now has.
        done.keptOriginal = ReplaceKeepingOriginal(path, partial);
        return done;
    } catch (const RuntimeError &error) {
        rethrowFor("convert", path, error);
    }
}

} // namespace corvane
