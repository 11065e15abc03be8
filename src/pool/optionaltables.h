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
//   ExamRules (Element TEXT PRIMARY KEY, ...): the exam of each element (see ExamRuleRow),
//     written by an import of an administration's bank; a pool without it follows the US rules.
//   QuestionTexts (GNumber TEXT, Language TEXT, Question TEXT, A TEXT, B TEXT, C TEXT, D TEXT):
//     a question in each language its bank gives ("en", "fr"), the choices in the bank's order;
//     table pool holds the first language.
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

// One exam part as its administration sets it.
struct ExamRuleRow
{
    QString element;        // the letter its numbers start with: "T", "B"
    QString name;           // "Technician", "Basic Qualification"
    QString administration; // "FCC", "ISED": a pool holds the banks of one
    QString licences;       // the licences that need this part, separated by "|"
    QString draw;           // "group": one question per group; "count": `questions` of the part's
    int questions = 0;      // an exam's questions
    int passMark = 0;       // right answers needed when the exam has `questions`
    int passPercent = 0;    // else this share of those asked, rounded up
    std::optional<int> honoursMark;
    std::optional<int> minutes;
    int groupLength = 0;   // a number's first characters that give its group ("T1A", "B-001-001")
    int sectionLength = 0; // and its section ("T1", "B-001")
    bool shuffleChoices = false; // choices shown in an order drawn afresh (a bank that gives the right one first)
};

// In table order; none without a table ExamRules with all its fields.
QList<ExamRuleRow> ReadExamRules(SqliteDb &db);
// Replaces every row by `rows`, creating the table when missing; the caller's transaction.
void WriteExamRules(SqliteDb &db, const QList<ExamRuleRow> &rows);

struct QuestionText
{
    QString number;
    QString language; // "en", "fr"
    QStringList texts; // question, A, B, C, D
};

void AppendQuestionTexts(SqliteDb &db, const QList<QuestionText> &rows);
void DeleteQuestionTextsOfElement(SqliteDb &db, QChar element);
// A number's text in a language; none without the table or the row.
std::optional<QuestionText> ReadQuestionText(SqliteDb &db, const QString &number, const QString &language);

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
