#include "study/forecast.h"

#include "core/vectorunit.h"
#include "study/choice.h"
#include "study/poolstructure.h"
#include "study/readiness.h"

#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <array>
#include <cmath>

namespace corvane {

namespace {

// A plan runs through at most this many question-days (a question for a day), a few tenths of a
// second: a real pool's element up to its exam months ahead.
constexpr double kForecastWork = 250000;
// The chance the forecast's pace looks for.
constexpr double kForecastGoal = 0.95;
// What a search for the pace that reaches it costs, in runs ahead, and the question-days of all
// its runs at most.
constexpr double kForecastSearches = 16;
constexpr double kForecastSearchWork = 1000000;
// The spread of paces a plan weighs, in deviations of the pace, and their weights.
constexpr std::array<double, 5> kPaceSteps{-1.5, -0.75, 0, 0.75, 1.5};
constexpr std::array<double, 5> kPaceWeights{1.0 / 9, 2.0 / 9, 3.0 / 9, 2.0 / 9, 1.0 / 9};
// A planned session's local time of day: an evening's study.
constexpr qint64 kSessionHour = 19;
// A question's planned reviews weighed through all their outcomes, at most this many; beyond,
// each goes the way its chance leans.
constexpr size_t kBranchedReviews = 6;

// What a run ahead to the exam costs: each day a pass over the element's questions.
double elementDays(const PoolStructure &pool, int element, qint64 from, qint64 exam)
{
    size_t count = 0;
    for (const int g : pool.elements()[size_t(element)].groups)
        count += pool.groups()[size_t(g)].questions.size();
    const qint64 days = std::max<qint64>(1, (exam - from + kSecondsPerDay - 1) / kSecondsPerDay);
    return static_cast<double>(count) * static_cast<double>(days);
}

int elementQuestions(const PoolStructure &pool, int element)
{
    int count = 0;
    for (const int g : pool.elements()[size_t(element)].groups)
        count += static_cast<int>(pool.groups()[size_t(g)].questions.size());
    return count;
}

// The moments of the sessions after `day` up to the exam: one each local day, in the evening, on
// the exam's day before it.
std::vector<qint64> sessionsAfter(qint64 day, qint64 exam)
{
    std::vector<qint64> sessions;
    LocalDays days;
    const qint64 examDay = days.dayOf(exam);
    for (qint64 d = day + 1; d <= examDay; ++d) {
        const qint64 begin = LocalDays::endOf(d - 1);
        const qint64 at = std::min(QDateTime(LocalDays::date(d), QTime(int(kSessionHour), 0)).toSecsSinceEpoch(),
                                   exam - 3600);
        if (at > begin)
            sessions.push_back(at);
    }
    return sessions;
}

// The engine's choices at `perDay` answers a day from `memories` (a copy, changed), each answer
// right as often as its chance says (spread evenly, not drawn at random).
std::vector<PlannedReview> planRun(const PoolStructure &pool, const QuestionStates &states,
                                   std::vector<QuestionMemory> memories, int element, double perDay,
                                   const std::vector<qint64> &sessions, qint64 exam)
{
    std::vector<PlannedReview> planned;
    double owed = 0;
    double luck = 0; // right answers owed by the chances so far: a right one comes as they add up
    double answersLeft = perDay * static_cast<double>(sessions.size());
    for (const qint64 start : sessions) {
        owed += perDay;
        auto answers = static_cast<size_t>(owed);
        owed -= static_cast<double>(answers);
        qint64 at = start;
        while (answers > 0) {
            // Once the questions not yet seen have all been asked, it chooses among all again.
            const Candidates found = FindCandidates(pool, states, memories, element, -1, start, answersLeft);
            if (found.gains.empty())
                break;
            const size_t n = std::min(answers, found.gains.size());
            for (size_t i = 0; i < n; ++i) {
                const int q = found.gains[PickInTurn(found, i)].second;
                QuestionMemory &memory = memories[size_t(q)];
                luck += states.chance(memory, at);
                const bool right = luck >= 0.5;
                if (right)
                    luck -= 1;
                states.review(memory, at, right);
                planned.push_back({q, at});
                at = std::min(at + 60, exam - 1);
            }
            answers -= n;
            answersLeft = std::max(0.0, answersLeft - static_cast<double>(n));
        }
    }
    std::stable_sort(planned.begin(), planned.end(),
                     [](const PlannedReview &a, const PlannedReview &b) { return a.question < b.question; });
    return planned;
}

// The chance of a right answer at `target` of `state` after reviews at `times`, each outcome
// weighed by its chance.
double expectedChance(const Reviewer &reviewer, const MemoryState &state, const qint64 *times, size_t count,
                      qint64 target, size_t branched = 0)
{
    if (count == 0)
        return reviewer.chance(state, target);
    const qint64 at = std::max(times[0], state.last);
    const double p = reviewer.chance(state, at);
    if (branched >= kBranchedReviews)
        return expectedChance(reviewer, reviewer(state, at, p >= 0.5 ? kRight : kWrong), times + 1, count - 1, target,
                              branched);
    return p * expectedChance(reviewer, reviewer(state, at, kRight), times + 1, count - 1, target, branched + 1)
           + (1 - p) * expectedChance(reviewer, reviewer(state, at, kWrong), times + 1, count - 1, target, branched + 1);
}

const MemoryState &stateOf(const QuestionMemory &memory, size_t variant)
{
    return variant == 0 ? memory.memory : memory.spread[variant - 1];
}

// The pass chance of one run of the plan; with `honours`, also that of the honours mark, on the
// same distribution.
double runChance(const PoolStructure &pool, const QuestionStates &states, const StudyPlan &plan,
                 const StudyPlan::Run &run, int element, double *honours = nullptr)
{
    const StudyElement &e = pool.elements().at(size_t(element));
    const size_t variants = states.variants();
    const std::vector<QuestionMemory> &now = states.memories();
    std::array<std::vector<double>, 3> chances;
    for (size_t v = 0; v < variants; ++v)
        chances[v].resize(e.groups.size());
    std::vector<qint64> times;
    for (size_t i = 0; i < e.groups.size(); ++i) {
        const StudyGroup &group = pool.groups()[size_t(e.groups[i])];
        std::array<double, 3> sums{};
        for (const int q : group.questions) {
            times.clear();
            auto it = std::lower_bound(run.reviews.begin(), run.reviews.end(), q,
                                       [](const PlannedReview &r, int question) { return r.question < question; });
            for (; it != run.reviews.end() && it->question == q; ++it)
                times.push_back(it->at);
            const QuestionRecord &record = states.record(q);
            const bool missedToday = record.reviewed && record.missed && record.reviewedAt >= plan.dayBegin;
            for (size_t v = 0; v < variants; ++v) {
                const Reviewer &reviewer = states.reviewerOf(static_cast<int>(v) - 1);
                double c = expectedChance(reviewer, stateOf(now[size_t(q)], v), times.data(), times.size(), plan.exam);
                if (missedToday)
                    c = std::min(c, expectedChance(reviewer, stateOf(plan.start[size_t(q)], v), times.data(),
                                                   times.size(), plan.exam));
                sums[v] += c;
            }
        }
        for (size_t v = 0; v < variants; ++v)
            chances[v][i] = sums[v] / static_cast<double>(group.questions.size());
    }
    if (honours && e.honoursMark > 0)
        *honours = PassOverGrowth(chances, variants, e.honoursMark);
    return PassOverGrowth(chances, variants, e.passMark);
}

} // namespace

std::optional<StudyPlan> PlanStudy(const PoolStructure &pool, const QuestionStates &states,
                                   const AnswerTimeline &timeline, int element, qint64 present)
{
    if (element < 0 || static_cast<size_t>(element) >= pool.elements().size())
        return std::nullopt;
    ClearUpperVectorHalves();
    const std::optional<qint64> exam = pool.examMoment(element, present);
    if (!exam)
        return std::nullopt;
    const std::optional<StudyPace> pace = timeline.studyPace(present);
    if (!pace || elementDays(pool, element, present, *exam) > kForecastWork)
        return std::nullopt;
    StudyPlan plan;
    LocalDays days;
    plan.day = days.dayOf(present);
    plan.dayBegin = LocalDays::endOf(plan.day - 1);
    plan.exam = *exam;
    plan.pace = *pace;
    plan.start = states.memoriesAt(plan.dayBegin, timeline.events());
    const std::vector<qint64> sessions = sessionsAfter(plan.day, *exam);
    // The student's days spread by half their own deviation, a tenth at least: a week of even
    // days still leaves the days ahead uncertain; a quarter where one day cannot tell.
    const double spread = pace->firstDay || pace->days < 2 ? 0.25 : std::clamp(pace->spread / 2, 0.1, 0.4);
    for (size_t k = 0; k < kPaceSteps.size(); ++k) {
        StudyPlan::Run run;
        run.perDay = std::max(0.0, pace->perDay * (1 + kPaceSteps[k] * spread));
        run.weight = kPaceWeights[k];
        if (!sessions.empty() && run.perDay > 0)
            run.reviews = planRun(pool, states, plan.start, element, run.perDay, sessions, *exam);
        plan.runs.push_back(std::move(run));
        if (sessions.empty())
            break; // the exam is today: nothing to spread
    }
    if (sessions.empty())
        plan.runs.front().weight = 1;
    return plan;
}

PaceChance ChanceOfPlan(const PoolStructure &pool, const QuestionStates &states, const StudyPlan &plan, int element)
{
    ClearUpperVectorHalves();
    PaceChance result;
    result.pace = std::max(1, static_cast<int>(std::lround(plan.pace.perDay)));
    result.firstDay = plan.pace.firstDay;
    result.examToday = plan.runs.size() == 1 && plan.runs.front().reviews.empty()
                       && sessionsAfter(plan.day, plan.exam).empty();
    const bool honours = pool.elements().at(size_t(element)).honoursMark > 0;
    double honoursChance = 0;
    for (const StudyPlan::Run &run : plan.runs) {
        double runHonours = 0;
        const double chance = runChance(pool, states, plan, run, element, honours ? &runHonours : nullptr);
        result.chance += run.weight * chance;
        honoursChance += run.weight * runHonours;
        result.atPaces.emplace_back(run.perDay, chance);
    }
    result.chance = std::clamp(result.chance, 0.0, 1.0);
    if (honours)
        result.honours = std::clamp(honoursChance, 0.0, 1.0);
    return result;
}

std::optional<PaceChance> ChanceAtPace(const PoolStructure &pool, const QuestionStates &states,
                                       const AnswerTimeline &timeline, int element, qint64 present)
{
    const std::optional<StudyPlan> plan = PlanStudy(pool, states, timeline, element, present);
    if (!plan)
        return std::nullopt;
    return ChanceOfPlan(pool, states, *plan, element);
}

std::optional<ReadinessForecast> Forecast(const PoolStructure &pool, const QuestionStates &states,
                                          const AnswerTimeline &timeline, int element, qint64 present,
                                          const StudyPlan *given)
{
    std::optional<StudyPlan> made;
    if (!given) {
        made = PlanStudy(pool, states, timeline, element, present);
        if (!made)
            return std::nullopt;
        given = &*made;
    }
    const StudyPlan &plan = *given;
    const std::vector<qint64> sessions = sessionsAfter(plan.day, plan.exam);
    if (sessions.empty() || ElementPassChance(pool, states, states.memories(), element, plan.exam) >= kForecastGoal)
        return std::nullopt;
    ReadinessForecast result;
    result.pace = plan.pace.perDay;
    result.atExam = ChanceOfPlan(pool, states, plan, element).chance;
    if (result.atExam >= kForecastGoal)
        return result;
    // Short of the goal: the pace that reaches it, one pace planned at a time, by bisection between
    // the student's and a pass of the element a day, where the runs are cheap enough to repeat.
    const int most = elementQuestions(pool, element);
    const double work = elementDays(pool, element, plan.dayBegin, plan.exam);
    const auto reaches = [&](int perDay) {
        StudyPlan one = plan;
        one.runs.assign(1, StudyPlan::Run{double(perDay), 1.0,
                                          planRun(pool, states, plan.start, element, perDay, sessions, plan.exam)});
        return runChance(pool, states, one, one.runs.front(), element) >= kForecastGoal;
    };
    if (work * kForecastSearches > kForecastSearchWork || std::floor(plan.pace.perDay) >= most || !reaches(most))
        return result;
    int low = static_cast<int>(std::floor(plan.pace.perDay)); // taken to fall short
    int high = most;                                         // reaches it
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        if (reaches(middle))
            high = middle;
        else
            low = middle;
    }
    result.paceNeeded = high;
    return result;
}

} // namespace corvane
