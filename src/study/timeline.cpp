#include "study/timeline.h"

#include "core/vectorunit.h"
#include "pool/progresstable.h"
#include "study/poolstructure.h"

#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace corvane {

namespace {

// Built in the middle of long runs of arithmetic, which it would slow down.
QTimeZone SystemTimeZone()
{
    QTimeZone zone = QTimeZone::systemTimeZone();
    ClearUpperVectorHalves();
    return zone;
}

} // namespace

LocalDays::LocalDays()
    : m_zone(SystemTimeZone())
{
}

qint64 LocalDays::endOf(qint64 day)
{
    return QDateTime(date(day + 1), QTime(0, 0)).toSecsSinceEpoch();
}

void LocalDays::refresh(qint64 seconds)
{
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    m_offset = m_zone.offsetFromUtc(utc);
    m_from = std::numeric_limits<qint64>::min();
    m_to = std::numeric_limits<qint64>::max();
    if (m_zone.hasTransitions()) {
        const QTimeZone::OffsetData before = m_zone.previousTransition(utc.addSecs(1));
        const QTimeZone::OffsetData after = m_zone.nextTransition(utc);
        if (before.atUtc.isValid())
            m_from = before.atUtc.toSecsSinceEpoch();
        if (after.atUtc.isValid())
            m_to = after.atUtc.toSecsSinceEpoch();
        if (m_from > seconds || m_to <= seconds) {
            // A zone that cannot say: this second only.
            m_from = seconds;
            m_to = seconds + 1;
        }
    }
}

void AnswerTimeline::eventsOf(const PoolStructure &pool, std::vector<AnswerEvent> &events, QByteArrayView number,
                              qint64 at, AnswerMode mode, bool correct, QByteArrayView digest)
{
    const int first = CountsAsKnowledge(mode) ? pool.firstOf(number) : -1;
    if (first < 0) {
        // Still an answer on its day.
        events.push_back({at, -1, false, false, true, mode == AnswerMode::Exam});
        return;
    }
    const std::vector<StudyQuestion> &questions = pool.questions();
    for (int q = first; q >= 0; q = questions[size_t(q)].nextSame) {
        const StudyQuestion &question = questions[size_t(q)];
        const bool current = digest.size() == 40 && std::memcmp(digest.data(), question.digest.data(), 40) == 0;
        events.push_back({at, q, correct, current, q == first, mode == AnswerMode::Exam});
    }
}

void AnswerTimeline::read(SqliteDb &db, const PoolStructure &pool, const std::vector<ProgressRow> &unsaved, qint64 cutoff)
{
    std::vector<AnswerEvent> events;
    // Room for the whole log at once: a million answers would otherwise be copied and faulted in
    // again and again as the vector grows. A log whose rowids have gaps gets no more than the cap.
    constexpr std::int64_t kReserveAtMost = std::int64_t(1) << 22;
    events.reserve(static_cast<size_t>(std::min(ProgressRowsAtMost(db), kReserveAtMost)) + unsaved.size());
    // A log of a million answers is read at every open of the progress window, and most rows
    // need no text of their own: the store hands over SQLite's bytes.
    ForEachProgress(db, [&](const ProgressBytes &row) {
        const std::optional<AnswerMode> mode = ModeOf(row.mode);
        if (!mode)
            return;
        // A malformed time says nothing of when: the row is left out.
        const std::optional<qint64> at = LogSeconds(row.answeredAt);
        if (!at)
            return;
        eventsOf(pool, events, row.number, *at, *mode, row.correct, row.digest);
    });
    for (const ProgressRow &row : unsaved)
        eventsOf(pool, events, row.number.toUtf8(), row.at, row.mode, row.correct, row.digest.toLatin1());
    // By time, then by the order written. The log is written in time order but where a clock was
    // put back: what follows the first step back is sorted on its own and merged in, both stably.
    auto byTime = [](const AnswerEvent &a, const AnswerEvent &b) { return a.at < b.at; };
    const auto inOrder = std::is_sorted_until(events.begin(), events.end(), byTime);
    if (inOrder != events.end()) {
        if (!std::is_sorted(inOrder, events.end(), byTime))
            std::stable_sort(inOrder, events.end(), byTime);
        std::inplace_merge(events.begin(), inOrder, events.end(), byTime);
    }
    // Rows later than now wait: a row dated in the future would otherwise decide for ever.
    const auto later = std::upper_bound(events.begin(), events.end(), cutoff,
                                        [](qint64 at, const AnswerEvent &e) { return at < e.at; });
    m_pending.assign(later, events.end());
    events.erase(later, events.end());
    m_events = std::move(events);
    m_nextPending = 0;
}

void AnswerTimeline::admit(qint64 at, const std::function<void(const AnswerEvent &)> &taken)
{
    while (m_nextPending < m_pending.size() && m_pending[m_nextPending].at <= at) {
        m_events.push_back(m_pending[m_nextPending++]);
        taken(m_events.back());
    }
    if (m_nextPending == m_pending.size()) {
        m_pending.clear();
        m_nextPending = 0;
    }
}

void AnswerTimeline::wait(const std::vector<AnswerEvent> &events)
{
    if (events.empty())
        return;
    const qint64 at = events.front().at;
    std::vector<AnswerEvent> pending(m_pending.begin() + static_cast<std::ptrdiff_t>(m_nextPending), m_pending.end());
    const auto where = std::upper_bound(pending.begin(), pending.end(), at,
                                        [](qint64 t, const AnswerEvent &e) { return t < e.at; });
    pending.insert(where, events.begin(), events.end());
    m_pending = std::move(pending);
    m_nextPending = 0;
}

size_t AnswerTimeline::insert(const AnswerEvent &event)
{
    if (m_events.empty() || m_events.back().at <= event.at) {
        m_events.push_back(event);
        return m_events.size() - 1;
    }
    const auto where = std::upper_bound(m_events.begin(), m_events.end(), event.at,
                                        [](qint64 t, const AnswerEvent &e) { return t < e.at; });
    const auto position = static_cast<size_t>(where - m_events.begin());
    m_events.insert(where, event);
    return position;
}

int AnswerTimeline::answeredSince(qint64 from) const
{
    const auto first = std::lower_bound(m_events.begin(), m_events.end(), from,
                                        [](const AnswerEvent &e, qint64 t) { return e.at < t; });
    return static_cast<int>(std::count_if(first, m_events.end(), [](const AnswerEvent &e) { return e.row; }));
}

std::optional<StudyPace> AnswerTimeline::studyPace(qint64 present) const
{
    LocalDays days;
    const qint64 today = days.dayOf(present);
    // The window is the calendar week before today, not the latest week with answers: a day
    // skipped then counts as a day without answers and can only lower the pace.
    constexpr qint64 kWeek = 7;
    std::array<int, kWeek> perDay{};
    StudyPace pace;
    std::optional<qint64> first; // the first day with study
    for (const AnswerEvent &event : m_events) {
        if (event.row && !event.exam && event.at <= present) {
            first = days.dayOf(event.at);
            break;
        }
    }
    if (!first)
        return std::nullopt;
    for (auto it = m_events.rbegin(); it != m_events.rend(); ++it) {
        if (!it->row || it->exam || it->at > present)
            continue;
        const qint64 day = days.dayOf(it->at);
        if (day >= today) {
            ++pace.studiedToday;
            continue;
        }
        if (day < today - kWeek)
            break;
        ++perDay[size_t(day - (today - kWeek))];
    }
    const qint64 from = std::max(today - kWeek, *first);
    const auto counted = static_cast<size_t>(std::max<qint64>(0, today - from));
    double sum = 0;
    for (size_t i = kWeek - counted; i < kWeek; ++i)
        sum += perDay[i];
    if (sum == 0) {
        // The first day of study, or the first after a week without: today's answers so far.
        pace.firstDay = true;
        pace.perDay = pace.studiedToday;
        return pace.studiedToday > 0 ? std::optional<StudyPace>(pace) : std::nullopt;
    }
    pace.perDay = sum / static_cast<double>(counted);
    pace.days = static_cast<int>(counted);
    if (pace.perDay > 0 && counted > 1) {
        double squares = 0;
        for (size_t i = kWeek - counted; i < kWeek; ++i)
            squares += (perDay[i] - pace.perDay) * (perDay[i] - pace.perDay);
        pace.spread = std::sqrt(squares / static_cast<double>(counted - 1)) / pace.perDay;
    }
    return pace;
}

std::optional<double> AnswerTimeline::pace(qint64 present, int &answeredToday) const
{
    const std::optional<StudyPace> pace = studyPace(present);
    answeredToday = pace ? pace->studiedToday : 0;
    if (!pace || pace->firstDay)
        return std::nullopt;
    return pace->perDay;
}

std::optional<double> AnswerTimeline::answersBefore(qint64 present, qint64 exam) const
{
    // The pace of the latest week with answers before today, kept on every day up to the exam's,
    // that one included (a student may study on its morning), less what was answered today; on
    // the exam's day, the pace for the hours left.
    int answeredToday = 0;
    const std::optional<double> perDay = pace(present, answeredToday);
    if (!perDay)
        return std::nullopt;
    LocalDays days;
    const qint64 today = days.dayOf(present);
    const qint64 examDay = days.dayOf(exam);
    if (examDay <= today) // the exam is today: the hours left
        return *perDay * static_cast<double>(std::max<qint64>(0, exam - present)) / kSecondsPerDay;
    return std::max(0.0, *perDay * static_cast<double>(examDay - today + 1) - answeredToday);
}

} // namespace corvane
