#pragma once

#include <QString>
#include <QStringList>

namespace corvane {

class SqliteDb;

// What the program knows of the pool file: its tables, their fields, and the kinds of file a
// path may hold. Everything that reads, writes or checks a pool takes its names from here.

// The fields of table pool, in the order a record of it is read.
enum class PoolField { GNumber, Question, A, B, C, D, Answer };
// The fields of table Hints.
enum class HintField { GN, Hints };
// The fields of the optional table Figures: which bitmap shows an imported question's figure.
enum class FigureField { GNumber, File };
// The fields of the optional table Sources: where each element of the pool came from.
enum class SourceField { Element, Kind, Title, ImportedAt };

// A table of the pool and the fields the program sees, all as text.
struct TableSpec
{
    QString name;
    QStringList fields;
    bool required = true; // an optional table may be missing; when present, it has its fields
};

const TableSpec &PoolTable();    // pool: GNumber, Question, A, B, C, D, answer
const TableSpec &HintsTable();   // Hints: GN, hints
const TableSpec &FiguresTable(); // Figures: GNumber, File (optional)
// Sources: Element, Kind, Title, ImportedAt (optional). One row per element (its letter, the
// key): Kind "sample" for the bundled sample's elements, "official", "text" or "access" for an
// imported one; Title the document or file it came from; ImportedAt its time in UTC
// ("2025-03-01T18:04:00Z"), empty for the sample. Rows and their meaning: pool/elementsources.h.
const TableSpec &SourcesTable();

// A field's place in its table's list of fields, and so in a record read from it.
constexpr int FieldIndex(PoolField field) { return static_cast<int>(field); }
constexpr int FieldIndex(HintField field) { return static_cast<int>(field); }
constexpr int FieldIndex(FigureField field) { return static_cast<int>(field); }
constexpr int FieldIndex(SourceField field) { return static_cast<int>(field); }

inline const QString &Field(const QStringList &record, PoolField field)
{
    return record.at(FieldIndex(field));
}
inline const QString &Field(const QStringList &record, HintField field)
{
    return record.at(FieldIndex(field));
}

inline constexpr auto kPoolFileName = "tolvin2.mdb";

// Writes tables pool and Hints into an empty database.
void CreatePoolSchema(SqliteDb &db);
// Adds table Figures when it is missing.
void CreateFiguresTable(SqliteDb &db);
// Adds table Sources when it is missing.
void CreateSourcesTable(SqliteDb &db);
// Whether the database has the optional table with all its fields.
bool HasTable(SqliteDb &db, const TableSpec &table);
// Raises a RuntimeError whose reason is the first required table or field that is missing
// ("it has no table pool", "table Hints has no field hints"), fields matched ignoring case, or
// what CheckSchemaRunsNoCode refuses.
void CheckPoolSchema(SqliteDb &db);
// Every table the program reads or writes: pool, Hints, Progress, ExamDates, Sources, Syllabus,
// Figures, Withdrawn.
const QStringList &ProgramTableNames();
// Raises a RuntimeError when one of those tables is a view or carries a trigger: code of the file
// that would run in place of the program's own statements.
void CheckSchemaRunsNoCode(SqliteDb &db);

// Every field of the table, quoted, in order: "GNumber", "Question", ...
QString QuotedFieldList(const TableSpec &table);

// The element of a row is the first letter of its number (or code), either case. In SQL, for a
// field (a name of ours): the element, upper case ("upper(substr("GNumber", 1, 1))"), and the
// condition that it is the letter bound as parameter ?1, which must be upper case.
QString ElementOfField(const QString &field);
QString ElementCondition(const QString &field);

// What kind of file stands at a path, judged by its first bytes.
// Special: a pipe, a device or a socket, which is never opened.
enum class FileKind { Missing, Folder, Special, Empty, Unreadable, SQLite, Access, Other };
FileKind KindOfFile(const QString &path);

// What a path must hold for the job at hand.
enum class WantedFile {
    Pool,            // a SQLite pool, to open
    PoolToCheck,     // a SQLite pool, to check without converting anything
    AccessDatabase,  // a Microsoft Access database, to convert
};
// Why the file at path is not what the job wants, as a bare reason ("the file is empty");
// empty when it is.
QString FileKindProblem(const QString &path, WantedFile wanted);

} // namespace corvane
