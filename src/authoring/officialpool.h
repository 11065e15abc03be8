#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace corvane {

// One question of a pool in its published text layout.
struct OfficialQuestion
{
    int line = 0;       // line of its ID line, from 1
    QString number;     // "T1A01"
    QString question;   // wrapped lines joined with one space
    QStringList choices; // A to D, without their letters, trimmed, wrapped lines joined with one space
    int answer = 0;     // 1 to 4
    QString figure;     // the figure the question names ("T-1"), or empty
    QString reference;  // the rule reference without its brackets ("97.1"), or empty
};

struct OfficialProblem
{
    int line = 0;    // the line that shows the fault: the offending line, else the record's ID line
    QString message; // starts with the question number: "T1A05: no choice D"
    int firstLine = 0; // a number that comes twice: the line of its first coming
    QString number;    // the question number of the record
};

// One row of the syllabus: a subelement ("T1") or one of its groups ("T1A").
struct SyllabusEntry
{
    QString code;
    QString title;          // subelement: its name; group: its description, joined over its lines
    int examQuestions = -1; // subelement: the exam questions drawn from it; -1 when not given
};

struct OfficialPool
{
    QList<OfficialQuestion> questions;
    QStringList removed; // numbers of questions marked removed or deleted, skipped
    QList<OfficialProblem> problems; // records that could not be read; nothing of them is kept
    // A number that comes a second time, at the line of its second coming; the message names
    // the first line. Which of the two is meant cannot be known.
    QList<OfficialProblem> duplicates;
    // Subelements, each followed by its groups, in the order they first appear.
    QList<SyllabusEntry> syllabus;
    // The line ending in "Question Pool Syllabus" that ends the errata; 0 when there is none.
    int syllabusLine = 0;
};

// Reads a question pool in its published text layout, or the text of a release document:
//   T1A01 (C) [97.1]
//   Which of the following ...?
//   A. ...   B. ...   C. ...   D. ...
//   ~~
// Headings and other prose between records are skipped. A record ends at a "~" line, a heading,
// the next ID line, the end of the text, or a blank line once choice D has begun; blank lines
// before that are skipped. A no-break space counts as a space. Runs in time linear in the text.
// A release document's errata come before the line ending in "Question Pool Syllabus": when
// there is such a line, only what follows it counts. A wrapped line ending in a hyphen joins
// the next without a space ("quarter-" / "wave"); "D.A DX" begins choice D with "A DX".
// Syllabus: "SUBELEMENT T1 - TITLE [6 Exam Questions - 6 Groups] ..." lines and group
// paragraphs "T1A Description ..." (or "T1A - ..."); a group's paragraph is taken from where it
// heads its questions, which no page heading can interrupt, else from the syllabus pages.
OfficialPool ParseOfficialPool(const QString &text);

// Questions a pool lacks: a group of its syllabus without a single question, or numbers missing
// from a group's run (T8A05 is there but T8A01 to T8A04 are not) that are not withdrawn. Numbers
// after a group's last one cannot be told missing. `numbers` are those the pool holds (a record
// that could not be read counts as held); numbers other than a letter, a digit, a letter and two
// digits are left out.
struct MissingQuestions
{
    QString group;       // "T8A"
    QStringList numbers; // in order; empty when the group holds no question at all
};
QList<MissingQuestions> FindMissingQuestions(const QStringList &groups, const QStringList &numbers,
                                             const QStringList &withdrawn);
// Numbers as runs: "T8A01-T8A04, T8A07".
QString NumberRuns(const QStringList &numbers);

// The figures the questions name, each once, in their natural order (T-1, T-2, ..., E5-1,
// E6-1, E6-2, ..., E10-1): the order in which a release document holds their images.
QStringList FigureNamesInOrder(const QList<OfficialQuestion> &questions);

// The years of the pool as a release document's title gives them ("2024-2028" from the line
// "2024-2028 Extra Class" just above the syllabus line), or empty: the text layout has no title.
QString PoolYears(const QString &text, int syllabusLine);

// The figure a question text names ("... in figure T1?" -> "T-1", "Figure E6-2" -> "E6-2"),
// or empty.
QString FigureNamedIn(QStringView text);

} // namespace corvane
