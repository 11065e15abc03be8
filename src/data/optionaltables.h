#pragma once

#include <QChar>
#include <QList>
#include <QString>

#include <optional>

namespace corvane {

class SqliteDb;

// The rows of the optional tables of a pool (their schema: data/poolschema.h), written by the
// document import:
//   Figures (GNumber TEXT, File TEXT): the bitmap of a figure question, a file name in the
//     pool's folder. A pool with this table decides its figures alone.
//   Syllabus (Code TEXT PRIMARY KEY, Title TEXT NOT NULL, ExamQuestions INTEGER): a subelement
//     ("T1", with the exam questions drawn from it) or a group ("T1A", ExamQuestions NULL).
//   ExamDates (Element TEXT PRIMARY KEY, ExamDate TEXT NOT NULL): the day the student takes the
//     exam of an element ("T", "2027-01-18"), written by the trainer.
// Rows of an element are those whose number or code starts with its letter.

bool HasTable(SqliteDb &db, const QString &name);

struct FigureListing
{
    QString number;
    QString file;
};

QList<FigureListing> ReadFigures(SqliteDb &db); // in table order
void AppendFigures(SqliteDb &db, const QList<FigureListing> &rows);
void DeleteFiguresOfElement(SqliteDb &db, QChar element);

struct SyllabusRow
{
    QString code;
    QString title;
    std::optional<int> examQuestions;
};

void CreateSyllabusTable(SqliteDb &db);
QList<SyllabusRow> ReadSyllabus(SqliteDb &db); // in table order
void AppendSyllabus(SqliteDb &db, const QList<SyllabusRow> &rows);
void DeleteSyllabusOfElement(SqliteDb &db, QChar element);

struct ExamDateRow
{
    QString element; // as stored
    QString date;    // as stored, meant to be YYYY-MM-DD
};

QList<ExamDateRow> ReadExamDates(SqliteDb &db); // in table order; none without the table
// Stores an element's date, creating the table when missing, in one transaction.
void SetExamDate(SqliteDb &db, const QString &element, const QString &date);
void ClearExamDate(SqliteDb &db, const QString &element);

// Rows of the progress log (table Progress) answered in [from, until), both log timestamps
// ("2026-12-13T01:02:03Z"); rows whose time is not one are not counted.
int CountProgressRows(SqliteDb &db, const QString &from, const QString &until);

} // namespace corvane
