#include "study/forecast.h"

#include "core/vectorunit.h"
#include "study/choice.h"
#include "study/questionstates.h"
#include "study/readiness.h"
#include "study/poolstructure.h"
#include "study/timeline.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace corvane {

namespace {

// A forecast runs through at most this many question-days (a question for a day), a few tenths
// of a second: a real pool's element up to its exam months ahead.
constexpr double kForecastWork = 250000;
// The readiness a forecast looks for.
constexpr double kForecastGoal = 0.95;
// What a search for the pace that reaches it costs, in runs ahead (a bisection up to a few
// thousand answers a day, and the runs at many answers a day cost more), and the question-days
// of all its runs at most: a tenth of a second or so, for the element of a real pool and its
// exam five months ahead.
constexpr double kForecastSearches = 16;
constexpr double kForecastSearchWork = 1000000;

// The days to the exam at `perDay` answers (`answeredToday` of today's given already) on
// `memories`, a copy of the states' memory, left as it was: the day readiness reaches 95%, else
// readiness on the exam's day.
std::pair<std::optional<QDate>, double> runAhead(const PoolStructure &pool, const QuestionStates &states,
                                                 std::vector<QuestionMemory> &memories, int element, double perDay,
                                                 int answeredToday, qint64 present, qint64 exam, bool toExam = false)
{
    const qint64 sessions = (exam - present + kSecondsPerDay - 1) / kSecondsPerDay; // today's included
    std::vector<int> answered; // each once
    std::vector<char> isAnswered(memories.size(), 0);
    const auto putBack = [&] {
        for (const int q : answered)
            memories[size_t(q)] = states.memory(q);
    };
    LocalDays days;
    // Today's answers so far count towards today's pace; a fraction of an answer is carried over.
    double owed = std::max(0.0, perDay - answeredToday);
    double luck = 0; // right answers owed by the chances so far: a right one comes as they add up
    double answersLeft = owed + perDay * static_cast<double>(sessions - 1);
    double readiness = sessions > 0 ? 0 : ElementPassChance(pool, states, memories, element, exam);
    for (qint64 k = 0; k < sessions; ++k) {
        const qint64 start = present + k * kSecondsPerDay;
        if (k > 0)
            owed += perDay;
        auto answers = static_cast<size_t>(owed);
        owed -= static_cast<double>(answers);
        qint64 at = start;
        while (answers > 0) {
            // The answers go where the engine would send them; once the questions not yet seen
            // have all been asked, it chooses among all of them again.
            const Candidates found = FindCandidates(pool, states, memories, element, -1, start, answersLeft);
            if (found.gains.empty())
                break;
            const size_t n = std::min(answers, found.gains.size());
            for (size_t i = 0; i < n; ++i) {
                const int q = found.gains[PickInTurn(found, i)].second;
                if (!isAnswered[size_t(q)]) {
                    isAnswered[size_t(q)] = 1;
                    answered.push_back(q);
                }
                QuestionMemory &memory = memories[size_t(q)];
                luck += states.chance(memory, at);
                const bool right = luck >= 0.5;
                if (right)
                    luck -= 1;
                states.review(memory, at, right);
                at = std::min(at + 60, exam);
            }
            answers -= n;
            answersLeft = std::max(0.0, answersLeft - static_cast<double>(n));
        }
        if (toExam && k + 1 < sessions)
            continue;
        readiness = ElementPassChance(pool, states, memories, element, exam);
        if (!toExam && readiness >= kForecastGoal) {
            putBack();
            return {LocalDays::date(days.dayOf(start)), readiness};
        }
    }
    putBack();
    return {std::nullopt, readiness};
}

// What a run ahead to the exam costs: each day a pass over the element's questions for the choice
// and one for readiness.
double elementDays(const PoolStructure &pool, int element, qint64 present, qint64 exam)
{
    size_t count = 0;
    for (const int g : pool.elements()[size_t(element)].groups)
        count += pool.groups()[size_t(g)].questions.size();
    const qint64 sessions = (exam - present + kSecondsPerDay - 1) / kSecondsPerDay; // today's included
    return static_cast<double>(count) * static_cast<double>(sessions);
}

// The exam moment of an element and the student's pace before today, with today's answers so
// far; nothing without an exam date that applies or without a pace.
struct PaceAhead
{
    qint64 exam = 0;
    std::optional<double> perDay;
    int answeredToday = 0;
};

std::optional<PaceAhead> paceAhead(const PoolStructure &pool, const AnswerTimeline &timeline, int element,
                                   qint64 present)
{
    if (element < 0 || static_cast<size_t>(element) >= pool.elements().size())
        return std::nullopt;
    ClearUpperVectorHalves();
    const std::optional<qint64> exam = pool.examMoment(element, present);
    if (!exam)
        return std::nullopt;
    PaceAhead ahead;
    ahead.exam = *exam;
    ahead.perDay = timeline.pace(present, ahead.answeredToday);
    return ahead;
}

} // namespace

std::optional<ReadinessForecast> Forecast(const PoolStructure &pool, const QuestionStates &states,
                                          const AnswerTimeline &timeline, int element, qint64 present)
{
    const std::optional<PaceAhead> ahead = paceAhead(pool, timeline, element, present);
    if (!ahead || !ahead->perDay || *ahead->perDay < 0.5)
        return std::nullopt;
    const std::optional<qint64> exam = ahead->exam;
    const std::optional<double> perDay = ahead->perDay;
    const int answeredToday = ahead->answeredToday;
    if (ElementPassChance(pool, states, states.memories(), element, *exam) >= kForecastGoal)
        return std::nullopt;
    size_t count = 0;
    for (const int g : pool.elements()[size_t(element)].groups)
        count += pool.groups()[size_t(g)].questions.size();
    const double work = elementDays(pool, element, present, *exam);
    if (work > kForecastWork)
        return std::nullopt;

    ReadinessForecast result;
    result.pace = *perDay;
    // One copy of the memory for all the runs: each puts back what it changed.
    std::vector<QuestionMemory> memories = states.memories();
    const auto runAt = [&](double answers) {
        return runAhead(pool, states, memories, element, answers, answeredToday, present, *exam);
    };
    std::tie(result.reached, result.atExam) = runAt(*perDay);
    // Short of the goal: the pace that reaches it, by bisection between the student's and a pass
    // of the element a day, where the runs ahead are cheap enough to repeat.
    const int most = static_cast<int>(count);
    if (!result.reached && work * kForecastSearches <= kForecastSearchWork && std::floor(*perDay) < most
        && runAt(most).first) {
        int low = static_cast<int>(std::floor(*perDay)); // falls short
        int high = most;                                  // reaches it
        while (high - low > 1) {
            const int middle = low + (high - low) / 2;
            if (runAt(middle).first)
                high = middle;
            else
                low = middle;
        }
        result.paceNeeded = high;
    }
    return result;
}

std::optional<PaceChance> ChanceAtPace(const PoolStructure &pool, const QuestionStates &states,
                                       const AnswerTimeline &timeline, int element, qint64 present)
{
    const std::optional<PaceAhead> ahead = paceAhead(pool, timeline, element, present);
    if (!ahead)
        return std::nullopt;
    const qint64 exam = ahead->exam;
    const int answeredToday = ahead->answeredToday;
    std::optional<double> perDay = ahead->perDay;
    if (!perDay && answeredToday > 0)
        perDay = answeredToday; // the first day of study
    if (!perDay || elementDays(pool, element, present, exam) > kForecastWork)
        return std::nullopt;
    PaceChance result;
    result.pace = std::max(1, static_cast<int>(std::lround(*perDay)));
    std::vector<QuestionMemory> memories = states.memories();
    result.chance =
        runAhead(pool, states, memories, element, result.pace, answeredToday, present, exam, true).second;
    return result;
}

} // namespace corvane
