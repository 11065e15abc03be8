#pragma once

#include "study/progresslog.h"

#include <QDate>
#include <QTimeZone>

#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace corvane {

class SqliteDb;
class PoolStructure;

inline constexpr qint64 kSecondsPerDay = 86400;

// One answer as the engine reads it: a row of the log for each question its number stands for.
struct AnswerEvent
{
    qint64 at = 0;
    int question = -1; // -1: an answer that only marks its day
    bool right = false;
    bool current = false; // given to the question as it reads now
    bool row = true;      // the first event of its row (a number may stand for several questions)
    bool exam = false;    // given in a practice exam: knowledge, not study at the student's pace
};

// The student's pace as a day's figure uses it: fixed from the day's start.
struct StudyPace
{
    double perDay = 0;   // study answers a calendar day over the latest week before today
    double spread = 0;   // how much the days of that week differ: their deviation over their mean
    int days = 0;        // the days of that week counted (from the first day of study)
    int studiedToday = 0; // study answers since local midnight
    bool firstDay = false; // no study in the week before today: perDay is today's answers so far
};

// The local calendar day of a moment as a day number (0 is 1970-01-01), keeping the offset from
// UTC of the time zone for as long as it holds: a log of a million answers is one long walk.
class LocalDays
{
public:
    LocalDays();
    qint64 dayOf(qint64 seconds)
    {
        if (seconds < m_from || seconds >= m_to)
            refresh(seconds);
        return floorDiv(seconds + m_offset, kSecondsPerDay);
    }

    static QDate date(qint64 day) { return QDate::fromJulianDay(day + 2440588); }
    // The moment the local day after `day` begins.
    static qint64 endOf(qint64 day);

private:
    static qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
    void refresh(qint64 seconds);

    QTimeZone m_zone;
    qint64 m_offset = 0;
    qint64 m_from = 0;
    qint64 m_to = 0;
};

// The answers of the log in time order (then as written), those later than now waiting apart,
// and what they say of the student's pace.
class AnswerTimeline
{
public:
    // Reads the log and `unsaved`, answers of this session that the pool could not store, taken as
    // written after the log. Answers later than `cutoff` wait for admit().
    void read(SqliteDb &db, const PoolStructure &pool, const std::vector<ProgressRow> &unsaved, qint64 cutoff);
    // The events of one row: one per question of its number, or one that only marks its day.
    static void eventsOf(const PoolStructure &pool, std::vector<AnswerEvent> &events, QByteArrayView number, qint64 at,
                         AnswerMode mode, bool correct, QByteArrayView digest);

    const std::vector<AnswerEvent> &events() const { return m_events; }
    // Takes in the waiting events up to `at`, each handed to `taken` once in place.
    void admit(qint64 at, const std::function<void(const AnswerEvent &)> &taken);
    // Adds waiting events, later than now.
    void wait(const std::vector<AnswerEvent> &events);
    // Takes in an event now; returns its place among the events (before the end: a clock put back).
    size_t insert(const AnswerEvent &event);

    // Answers of any mode from `from` on.
    int answeredSince(qint64 from) const;
    // The study answers (practice exams apart) a calendar day of the seven days before the day of
    // `present` (from the first day with study, when that is later; days without answers count),
    // and the study answers of that day so far. A skipped day never raises it.
    std::optional<double> pace(qint64 present, int &answeredToday) const;
    // The same with the spread of those days; on the first day of study (or the first after a
    // week without), today's answers so far.
    std::optional<StudyPace> studyPace(qint64 present) const;
    // The answers the student is likely to give from `present` to the exam at that pace.
    std::optional<double> answersBefore(qint64 present, qint64 exam) const;

private:
    std::vector<AnswerEvent> m_events;  // taken in, by time then as written
    std::vector<AnswerEvent> m_pending; // later than now, by time, from m_nextPending on
    size_t m_nextPending = 0;
};

} // namespace corvane
