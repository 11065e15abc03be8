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
};

struct OfficialPool
{
    QList<OfficialQuestion> questions;
    QStringList removed; // numbers of questions marked removed or deleted, skipped
    QList<OfficialProblem> problems; // records that could not be read; nothing of them is kept
};

// Reads a question pool in its published text layout:
//   T1A01 (C) [97.1]
//   Which of the following ...?
//   A. ...   B. ...   C. ...   D. ...
//   ~~
// Headings and other prose between records are skipped. A record ends at a "~" line, a heading,
// the next ID line, the end of the text, or a blank line once choice D has begun; blank lines
// before that are skipped. A no-break space counts as a space. Runs in time linear in the text.
OfficialPool ParseOfficialPool(const QString &text);

// The figure a question text names ("... in figure T1?" -> "T-1", "Figure E6-2" -> "E6-2"),
// or empty.
QString FigureNamedIn(QStringView text);

} // namespace corvane
