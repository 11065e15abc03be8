#pragma once

#include <QByteArrayView>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace corvane {

class SqliteDb;

// The rows of the optional tables of a pool (their schema: data/poolschema.h), written by the
// document import:
//   Figures (GNumber TEXT, File TEXT): the bitmap of a figure question, a file name in the
//     pool's folder. A pool with this table decides its figures alone.
//   Syllabus (Code TEXT PRIMARY KEY, Title TEXT NOT NULL, ExamQuestions INTEGER): a subelement
//     ("T1", with the exam questions drawn from it) or a group ("T1A", ExamQuestions NULL).
//   Withdrawn (GNumber TEXT PRIMARY KEY): the numbers a release document marks withdrawn, written
//     with the syllabus, so that a gap in a group's numbering can be told from a lost question.
//   ExamDates (Element TEXT PRIMARY KEY, ExamDate TEXT NOT NULL): the day the student takes the
//     exam of an element ("T", "2027-01-18"), written by the trainer.
//   FirstStart (Note TEXT): the mark corvane-launch leaves on the sample pool of a study folder
//     it creates; the trainer's first start on the pool greets the student and drops it.
// Rows of an element are those whose number or code starts with its letter.

bool HasTable(SqliteDb &db, const QString &name);

struct FigureListing
{
    QString number;
    QString file;
};

QList<FigureListing> ReadFigures(SqliteDb &db); // in table order
// The query of a number's bitmap: File of the first row whose GNumber is exactly ?1.
QString FigureFileQuery();
void AppendFigures(SqliteDb &db, const QList<FigureListing> &rows);
void DeleteFiguresOfElement(SqliteDb &db, QChar element);

struct SyllabusRow
{
    QString code;
    QString title;
    std::optional<int> examQuestions;
};

void CreateSyllabusTable(SqliteDb &db);
// Code and title of every row, in table order; none when the pool has no table Syllabus with
// both fields (a table of another program may share the name).
QList<SyllabusRow> ReadSyllabusTitles(SqliteDb &db);
QList<SyllabusRow> ReadSyllabus(SqliteDb &db); // in table order
void AppendSyllabus(SqliteDb &db, const QList<SyllabusRow> &rows);
void DeleteSyllabusOfElement(SqliteDb &db, QChar element);

void CreateWithdrawnTable(SqliteDb &db);
// In table order; nothing when the pool has no table Withdrawn.
std::optional<QStringList> ReadWithdrawn(SqliteDb &db);
void AppendWithdrawn(SqliteDb &db, const QStringList &numbers);
void DeleteWithdrawnOfElement(SqliteDb &db, QChar element);
struct ExamDateRow
{
    QString element; // as stored
    QString date;    // as stored, meant to be YYYY-MM-DD
};

QList<ExamDateRow> ReadExamDates(SqliteDb &db); // in table order; none without the table
// Stores an element's date, creating the table when missing, in one transaction.
void SetExamDate(SqliteDb &db, const QString &element, const QString &date);
void ClearExamDate(SqliteDb &db, const QString &element);

// The first-start mark: set in one transaction (a pool marked already stays as it is), asked
// for, and dropped.
void MarkFirstStart(SqliteDb &db);
bool HasFirstStartMark(SqliteDb &db);
void RemoveFirstStartMark(SqliteDb &db);

// Calls `visit` with the rowid, the number and the time of every row of the progress log, in the
// order written, as the bytes SQLite holds; nothing without the table.
void ForEachProgressTime(SqliteDb &db,
                         const std::function<void(std::int64_t rowid, QByteArrayView number, QByteArrayView time)> &visit);

// Every commit from here on waits until it is on the disk, the journal's removal included
// (synchronous EXTRA), and leaves no journal or write-ahead log beside the file: another program
// sees a row once the commit returns, and a crash or a power loss after it loses nothing. A RuntimeError when the pool cannot be put so (another program holds it in WAL mode).
void UseDurableCommits(SqliteDb &db);

} // namespace corvane
