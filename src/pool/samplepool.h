#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

namespace corvane {

class SqliteDb;

// Corvane's bundled sample: the made-up questions and hints of the first-start study folder,
// built from sample/pool/*.tsv. Those tables are compiled into this library (embedsample.cmake)
// and the sample's builder writes its pool from them, so the store can tell the sample from a
// real pool with no file beside the program, comparing against exactly what was written.

struct SampleTableFile
{
    QString name; // "questions-general.tsv"
    QByteArray text;
};
// The tables as the sources hold them, by name (generated: sampletables.cpp).
QList<SampleTableFile> SampleTableFiles();

// The rows of a tab-separated table with a header line; "\n" in a field stands for a line break
// and blank lines are skipped. A row without exactly `columns` fields raises a RuntimeError that
// names the file and the line.
QList<QStringList> ReadSampleTable(const SampleTableFile &file, int columns);

struct SampleRecords
{
    QList<QStringList> questions; // GNumber, Question, A, B, C, D, answer (questions-*.tsv)
    QList<QStringList> hints;     // GN, hints (hints-*.tsv)
};
// The sample's records, files by name, rows in file order; read once.
const SampleRecords &BundledSample();

// The elements of the pool (upper-case letters, in order) that are the bundled sample. Table
// Sources says it for the elements it has a row for (kind sample). An element it has no row
// for - every element of a study folder made before the table existed - is the sample when
// the pool holds exactly the sample's questions of that element: as many, each with the
// sample's number and texts, none twice. An element changed in any way is the student's.
QList<QChar> SampleElements(SqliteDb &db);

struct SampleRemoval
{
    QList<QChar> elements;  // the sample elements removed
    qsizetype questions = 0;
    qsizetype hints = 0;    // the sample's hints removed, of those elements and of the import's
};

// Makes way for an import of element `imported`: removes the given sample elements - their
// questions, Figures, Syllabus and Sources rows, and their hints still as the sample wrote them
// - and the sample's hints on the imported element's numbers, which are about other questions.
// A hint whose text differs from the sample's was typed by the student and stays; so do the
// progress log and the bitmap files. Writes within the caller's transaction.
SampleRemoval RemoveSampleElements(SqliteDb &db, const QList<QChar> &elements, QChar imported);

} // namespace corvane
