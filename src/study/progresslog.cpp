/*
 * Converts between the progress log's text and ProgressRow. Mode names map to and from AnswerMode,
 * and UTC timestamps map to and from seconds by calendar arithmetic. Question digests are made
 * from the six texts. The ProgressLog functions write each row's seconds and mode through
 * LogTimestamp and ModeName, and read them back through LogSeconds and ModeOf, dropping rows that
 * do not parse.
 */
#include "study/progresslog.h"

#include "pool/progresstable.h"

#include "pool/sqlite.h"

#include <QCryptographicHash>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>

namespace corvane {

QString ModeName(AnswerMode mode)
{
    // A value outside the five named modes gives an empty name, which ModeOf refuses.
    switch (mode) {
    case AnswerMode::Quiz:
        return QStringLiteral("quiz");
    case AnswerMode::Drill:
        return QStringLiteral("drill");
    case AnswerMode::Retry:
        return QStringLiteral("retry");
    case AnswerMode::Exam:
        return QStringLiteral("exam");
    case AnswerMode::Learn:
        return QStringLiteral("learn");
    }
    return QString();
}

// Names match exactly and case-sensitively.
std::optional<AnswerMode> ModeOf(QByteArrayView name)
{
    if (name == "quiz")
        return AnswerMode::Quiz;
    if (name == "exam")
        return AnswerMode::Exam;
    if (name == "learn")
        return AnswerMode::Learn;
    if (name == "drill")
        return AnswerMode::Drill;
    if (name == "retry")
        return AnswerMode::Retry;
    return std::nullopt;
}

bool CountsAsKnowledge(AnswerMode mode)
{
    return mode == AnswerMode::Quiz || mode == AnswerMode::Exam || mode == AnswerMode::Learn;
}

QString LogTimestamp(const QDateTime &when)
{
    // Fractions of a second are dropped.
    return when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

namespace {

qint64 floorDiv(qint64 a, qint64 b)
{
    // Rounds toward negative infinity, unlike C++ division: floorDiv(-1, 86400) is -1, where -1 /
    // 86400 is 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

} // namespace

QString LogTimestamp(qint64 seconds)
{
    // By arithmetic rather than QDateTime's formats: it also runs on the way out of a program
    // that exit() ends (the display gone), when Qt's locale data may be gone already.
    const qint64 days = floorDiv(seconds, 86400);
    const qint64 inDay = seconds - days * 86400;
    // Inverts daysFromCivil below: the day count splits into 400-year eras and a day of the era,
    // then a year, a day of a year starting in March, and a month and day. For 0 the steps give
    // era 4, doe 135080, yoe 369, doy 306 and mp 10, so day 1, month 1 and year 1970.
    const qint64 z = days + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 day = doy - (153 * mp + 2) / 5 + 1;
    const qint64 month = mp < 10 ? mp + 3 : mp - 9;
    const qint64 year = yoe + era * 400 + (month <= 2);
    // Years beyond four digits go through QDateTime instead.
    if (year < 0 || year > 9999)
        return LogTimestamp(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC));
    char text[21];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", int(year), int(month), int(day),
                  int(inDay / 3600), int(inDay / 60 % 60), int(inDay % 60));
    return QString::fromLatin1(text, 20);
}

namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian), without building a QDateTime:
// a log of a million rows is read in one go.
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    // Counts years from March, so a leap day falls at the end of its year.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<qint64>(doe) - 719468;
}

} // namespace

std::optional<qint64> LogSeconds(const char *text, int size)
{
    // yyyy-MM-ddTHH:mm:ssZ
    if (size != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':'
        || text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    auto number = [&](int from, int count) -> int {
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    // A non-digit anywhere in a field makes the field -1, which the range checks refuse.
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    // Year 0 has no day in the calendar the windows show (1 BC comes before AD 1).
    if (year < 1 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59
        || second < 0 || second > 59)
        return std::nullopt;
    static constexpr int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // Leap years follow the Gregorian rule: 2024-02-29 passes, while 1900-02-29 and 2023-02-29 do
    // not.
    if (day > kDaysIn[month - 1] + (month == 2 && leap ? 1 : 0))
        return std::nullopt;
    return daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400
           + hour * 3600 + minute * 60 + second;
}

std::optional<qint64> LogSeconds(QByteArrayView text)
{
    // The cap keeps the int conversion from overflowing; any length other than 20 is refused
    // anyway.
    return LogSeconds(text.data(), static_cast<int>(std::min<qsizetype>(text.size(), 64)));
}

QByteArray QuestionDigestOf(QCryptographicHash &hash, const std::array<QByteArrayView, 6> &utf8)
{
    hash.reset();
    for (size_t i = 0; i < utf8.size(); ++i) {
        // The separator goes only between fields, so moving text across a boundary, such as "ab"
        // and "" against "a" and "b", changes the digest.
        if (i > 0)
            hash.addData(QByteArrayView("\x1f", 1));
        hash.addData(utf8[i]);
    }
    // toHex gives lower-case hex, 40 characters for SHA-1.
    return hash.result().toHex();
}

QString QuestionDigest(const QStringList &poolFields)
{
    std::array<QByteArray, 6> texts;
    // Field 0, the number, is left out; fields missing from a short list hash as empty texts.
    for (int i = 1; i <= 6 && i < poolFields.size(); ++i)
        texts[size_t(i - 1)] = poolFields.at(i).toUtf8();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    return QString::fromLatin1(
        QuestionDigestOf(hash, {texts[0], texts[1], texts[2], texts[3], texts[4], texts[5]}));
}

namespace ProgressLog {

bool exists(SqliteDb &db)
{
    return HasProgressTable(db);
}

void create(SqliteDb &db)
{
    CreateProgressTable(db);
}

namespace {
std::vector<ProgressRecord> recordsOf(const std::vector<ProgressRow> &rows)
{
    std::vector<ProgressRecord> records;
    records.reserve(rows.size());
    for (const ProgressRow &row : rows)
        records.push_back({row.number, LogTimestamp(row.at), ModeName(row.mode), row.correct, row.digest});
    return records;
}
} // namespace

void append(SqliteDb &db, const std::vector<ProgressRow> &rows)
{
    AppendProgress(db, recordsOf(rows));
}

std::vector<size_t> appendLeavingOut(SqliteDb &db, const std::vector<ProgressRow> &rows, QString &reason)
{
    return AppendProgressLeavingOut(db, recordsOf(rows), reason);
}

std::vector<ProgressRow> read(SqliteDb &db)
{
    std::vector<ProgressRow> rows;
    ForEachProgress(db, [&](const ProgressBytes &row) {
        const std::optional<AnswerMode> mode = ModeOf(row.mode);
        const std::optional<qint64> at = LogSeconds(row.answeredAt);
        if (mode && at)
            rows.push_back({QString::fromUtf8(row.number), *at, *mode, row.correct, QString::fromUtf8(row.digest)});
    });
    return rows;
}

} // namespace ProgressLog

} // namespace corvane
