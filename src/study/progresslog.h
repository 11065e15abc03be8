#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace corvane {

class SqliteDb;

// How an answer was given. Only quiz, exam and learn answers say what the student knows: a drill
// shows the right answer, and a retry finds it by trying.
enum class AnswerMode { Quiz, Drill, Retry, Exam, Learn };

QString ModeName(AnswerMode mode);
std::optional<AnswerMode> ModeOf(const QString &name);
bool CountsAsKnowledge(AnswerMode mode);

// One answer in the progress log (table Progress of the pool).
struct ProgressRow
{
    QString number;
    QString answeredAt; // UTC, "2026-12-13T01:02:03Z"
    AnswerMode mode = AnswerMode::Quiz;
    bool correct = false;
    QString digest;
};

// The time of an answer as the log writes it.
QString LogTimestamp(const QDateTime &when);
// Seconds since the epoch of a log timestamp; nothing when it is not one.
std::optional<qint64> LogSeconds(const char *text, int size);

// The lower-case hex SHA-1 of the UTF-8 of Question, A, B, C, D and answer joined by U+001F. It
// takes the seven fields of a pool record (GNumber first, which is left out).
QString QuestionDigest(const QStringList &poolFields);

// The progress log in the pool file: appended to, never changed or shortened.
namespace ProgressLog {
bool exists(SqliteDb &db);
// Creates the table when it is missing.
void create(SqliteDb &db);
// Appends the rows in one transaction: all of them are stored, or none.
void append(SqliteDb &db, const std::vector<ProgressRow> &rows);
// Every row, in the order written.
std::vector<ProgressRow> read(SqliteDb &db);
} // namespace ProgressLog

} // namespace corvane
