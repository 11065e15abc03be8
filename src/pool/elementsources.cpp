/*
 * Records, for each element letter, where its questions came from: kind, title and import time, in
 * the Sources table. Kinds map to lower-case names through one table that serves both directions,
 * and reading matches names in any case. Elements are written in upper case. ReadSources skips
 * rows whose element is not one character or whose kind is unknown. SetSourceUnlessImported lets
 * only a missing row or a sample row be overwritten.
 */
#include "pool/elementsources.h"

#include "pool/optionaltables.h"
#include "pool/poolschema.h"
#include "pool/sqlite.h"

#include <QTimeZone>

namespace corvane {

namespace {

struct KindName
{
    SourceKind kind;
    const char *name;
};

// These names are the text stored in Kind; a row with a name not listed here is skipped on
// reading.
constexpr KindName kKindNames[] = {
    {SourceKind::Sample, "sample"},
    {SourceKind::Official, "official"},
    {SourceKind::Text, "text"},
    {SourceKind::Access, "access"},
};

QString elementKey(QChar element)
{
    return QString(element.toUpper());
}

} // namespace

QString SourceKindName(SourceKind kind)
{
    for (const KindName &entry : kKindNames) {
        if (entry.kind == kind)
            return QString::fromLatin1(entry.name);
    }
    return QString();
}

std::optional<SourceKind> SourceKindOf(const QString &name)
{
    for (const KindName &entry : kKindNames) {
        // "Official" and "OFFICIAL" both give SourceKind::Official.
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.kind;
    }
    return std::nullopt;
}

QString SourceTimestamp(const QDateTime &when)
{
    // A local 14:30:05 at UTC+2 becomes 12:30:05 followed by Z; milliseconds are dropped.
    return when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

QList<ElementSource> ReadSources(SqliteDb &db)
{
    QList<ElementSource> rows;
    // A pool without the table has no sources: the list is empty, not an error.
    if (!HasTable(db, SourcesTable()))
        return rows;
    Statement query(db, QStringLiteral("SELECT Element, Kind, Title, ImportedAt FROM Sources "
                                       "ORDER BY upper(Element)"));
    while (query.step()) {
        const QString element = query.text(FieldIndex(SourceField::Element)).trimmed();
        const std::optional<SourceKind> kind = SourceKindOf(query.text(FieldIndex(SourceField::Kind)));
        // The element is trimmed first, so " g " counts as one character and reads as G.
        if (element.size() != 1 || !kind)
            continue;
        rows << ElementSource{element.at(0).toUpper(), *kind, query.text(FieldIndex(SourceField::Title)),
                              query.text(FieldIndex(SourceField::ImportedAt))};
    }
    return rows;
}

std::optional<ElementSource> SourceOf(SqliteDb &db, QChar element)
{
    // Walks every row; where two rows map to the same upper-case letter, the first in order wins.
    for (const ElementSource &row : ReadSources(db)) {
        if (row.element == element.toUpper())
            return row;
    }
    return std::nullopt;
}

void SetSource(SqliteDb &db, const ElementSource &source)
{
    CreateSourcesTable(db);
    // One statement, so that a caller without a transaction never leaves the element without
    // its row. An empty text is kept as NULL: the sample has no time, a file may have no title.
    Statement insert(db, QStringLiteral("INSERT OR REPLACE INTO Sources (Element, Kind, Title, ImportedAt) "
                                        "VALUES (?1, ?2, NULLIF(?3, ''), NULLIF(?4, ''))"));
    insert.bind(1, elementKey(source.element)).bind(2, SourceKindName(source.kind));
    insert.bind(3, source.title).bind(4, source.importedAt);
    insert.step();
}

void SetSourceUnlessImported(SqliteDb &db, const ElementSource &source)
{
    const std::optional<ElementSource> known = SourceOf(db, source.element);
    // An imported source is kept, so loading the sample again cannot hide where an import came
    // from.
    if (known && known->kind != SourceKind::Sample)
        return;
    SetSource(db, source);
}

void DeleteSource(SqliteDb &db, QChar element)
{
    if (!HasTable(db, QStringLiteral("Sources")))
        return;
    // upper(Element) matches rows stored in either case.
    Statement remove(db, QStringLiteral("DELETE FROM Sources WHERE upper(Element) = ?1"));
    remove.bind(1, elementKey(element));
    remove.step();
}

} // namespace corvane
