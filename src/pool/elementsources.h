#pragma once

#include <QChar>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace corvane {

class SqliteDb;

// Where each element of a pool came from: the rows of the optional table Sources (its schema:
// pool/poolschema.h). The bundled sample's builder writes a row of kind Sample for each of its
// elements; each import writes one for the element it brings. A pool without the table (made
// before it existed) has no rows; pool/samplepool.h still recognises the sample there.

enum class SourceKind {
    Sample,   // "sample": the bundled sample, made up for trying Corvane
    Official, // "official": a release document (PDF, Word) of the pool's maker
    Text,     // "text": a pool in its text layout
    Access,   // "access": converted from a Microsoft Access pool
};

QString SourceKindName(SourceKind kind);
std::optional<SourceKind> SourceKindOf(const QString &name);

struct ElementSource
{
    QChar element; // the upper-case letter: T, G, E, ...
    SourceKind kind = SourceKind::Official;
    QString title;      // the document or file it came from; may be empty
    QString importedAt; // UTC, "2025-03-01T18:04:00Z"; empty for the sample
};

// ImportedAt's form of a time.
QString SourceTimestamp(const QDateTime &when);

// The rows in element order; rows of a kind this program does not know are left out. Empty
// when the pool has no table Sources.
QList<ElementSource> ReadSources(SqliteDb &db);
std::optional<ElementSource> SourceOf(SqliteDb &db, QChar element);

// Creates the table when missing and gives the element this row, replacing its old one.
void SetSource(SqliteDb &db, const ElementSource &source);
// The same, unless the element already has a row that is not the sample's: records appended
// to an imported element do not change where it came from, but the sample's element stops
// being the sample once anything is added to it.
void SetSourceUnlessImported(SqliteDb &db, const ElementSource &source);
void DeleteSource(SqliteDb &db, QChar element);

} // namespace corvane
