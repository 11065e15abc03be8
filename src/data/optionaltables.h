#pragma once

#include <QChar>
#include <QDate>
#include <QList>
#include <QString>

#include <map>
#include <optional>

namespace corvane {

class SqliteDb;

// The rows of the optional tables of a pool (their schema: data/poolschema.h), written by the
// document import:
//   Figures (GNumber TEXT, File TEXT): the bitmap of a figure question, a file name in the
//     pool's folder. A pool with this table decides its figures alone.
//   Syllabus (Code TEXT PRIMARY KEY, Title TEXT NOT NULL, ExamQuestions INTEGER): a subelement
//     ("T1", with the exam questions drawn from it) or a group ("T1A", ExamQuestions NULL).
//   ExamDates (Element TEXT PRIMARY KEY, ExamDate TEXT NOT NULL): the day of the student's exam of
//     an element ("T"), as YYYY-MM-DD. Written by the study windows, not by an import.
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

// Rows of the progress log (table Progress) answered in [from, until), both log timestamps
// ("2026-12-13T01:02:03Z"); rows whose time is not one are not counted.
int CountProgressRows(SqliteDb &db, const QString &from, const QString &until);

// Element letter -> exam date; rows whose date is not a YYYY-MM-DD day are left out.
std::map<QString, QDate> ReadExamDates(SqliteDb &db);
// Stores the exam date of an element in one transaction, or removes it (nothing given).
void WriteExamDate(SqliteDb &db, const QString &element, std::optional<QDate> date);

} // namespace corvane
