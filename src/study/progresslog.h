#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

class QCryptographicHash;

namespace corvane {

class SqliteDb;

// How an answer was given. Only quiz, exam and learn answers say what the student knows: a drill
// shows the right answer, and a retry finds it by trying.
enum class AnswerMode { Quiz, Drill, Retry, Exam, Learn };

QString ModeName(AnswerMode mode);
// The mode a log's Mode field names; nothing for a name the log does not use.
std::optional<AnswerMode> ModeOf(QByteArrayView name);
bool CountsAsKnowledge(AnswerMode mode);

// One judged answer, from the window that took it to the progress log (table Progress of the
// pool) and back: which question (its number and the digest of its text as answered), when, how
// it was given, and whether it was right.
struct ProgressRow
{
    QString number;
    qint64 at = 0; // seconds since the epoch, UTC; the log writes it as "2026-12-13T01:02:03Z"
    AnswerMode mode = AnswerMode::Quiz;
    bool correct = false;
    QString digest;
};

// The time of an answer as the log writes it.
QString LogTimestamp(const QDateTime &when);
QString LogTimestamp(qint64 seconds);
// Seconds since the epoch of a log timestamp; nothing when it is not one (a date or time that does
// not exist, such as February 30th, included).
std::optional<qint64> LogSeconds(const char *text, int size);
std::optional<qint64> LogSeconds(QByteArrayView text);

// The lower-case hex SHA-1 of the UTF-8 of Question, A, B, C, D and answer joined by U+001F. It
// takes the seven fields of a pool record (GNumber first, which is left out).
QString QuestionDigest(const QStringList &poolFields);
// The same from the UTF-8 of the six fields Question to answer; `hash` is reset and reused, which
// a pool of many questions read at once saves.
QByteArray QuestionDigestOf(QCryptographicHash &hash, const std::array<QByteArrayView, 6> &utf8);

// The progress log in the pool file: appended to, never changed or shortened.
namespace ProgressLog {
bool exists(SqliteDb &db);
// Creates the table when it is missing.
void create(SqliteDb &db);
// Appends the rows in one transaction: all of them are stored, or none.
void append(SqliteDb &db, const std::vector<ProgressRow> &rows);
// Appends the rows in one transaction, leaving out those the pool refuses for a reason of their
// own; their indexes are returned and `reason` says why (AppendProgressLeavingOut).
std::vector<size_t> appendLeavingOut(SqliteDb &db, const std::vector<ProgressRow> &rows, QString &reason);
// Every row, in the order written; rows whose time or mode the log does not know are left out.
std::vector<ProgressRow> read(SqliteDb &db);
} // namespace ProgressLog

} // namespace corvane
