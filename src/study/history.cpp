/*
 * ReadinessHistory keeps one point per shown day, each holding a readiness percent and a score for
 * every element, plus each element's exam moment as it stood at the last replay. replay() rebuilds
 * everything from the answer log: it feeds every event through the question states and records a
 * point whenever a shown day ends. moved() then keeps only the last point current as new answers
 * arrive, adding a point for a new day and thinning the list to 400 points. moved() reads the exam
 * moments that replay() stored, so replay() has to run first for those moments to be used.
 */
#include "study/history.h"

#include "core/vectorunit.h"
#include "study/questionstates.h"
#include "study/readiness.h"
#include "study/poolstructure.h"
#include "study/timeline.h"

#include <algorithm>
#include <limits>

namespace corvane {

namespace {

// The points of the history at most.
constexpr size_t kHistoryPoints = 400;

} // namespace

void ReadinessHistory::clear()
{
    m_points.clear();
    m_exams.clear();
}

void ReadinessHistory::replay(const PoolStructure &pool, QuestionStates &states, const std::vector<AnswerEvent> &events,
                              qint64 present, const Chance &chanceOf, const Score &scoreOf)
{
    ClearUpperVectorHalves();
    clear();
    // The states are rebuilt by taking each event again, so they must start empty or every answer
    // would be counted a second time.
    states.clear();
    // Each point is for the exam date that applies now, or for the end of its day.
    const std::vector<StudyElement> &elements = pool.elements();
    const std::vector<StudyGroup> &groups = pool.groups();
    for (size_t e = 0; e < elements.size(); ++e)
        m_exams.push_back(pool.examMoment(static_cast<int>(e), present));
    // The days with answers, thinned evenly to the points shown.
    LocalDays days;
    // Only neighbouring equal days merge, so each day appears once only if the events come in time
    // order.
    std::vector<qint64> answerDays;
    for (const AnswerEvent &event : events) {
        const qint64 day = days.dayOf(event.at);
        if (answerDays.empty() || answerDays.back() != day)
            answerDays.push_back(day);
    }
    std::vector<qint64> shown;
    if (answerDays.size() <= kHistoryPoints) {
        shown = answerDays;
    } else {
        const size_t n = answerDays.size();
        for (size_t k = 0; k < kHistoryPoints; ++k)
            shown.push_back(answerDays[(k * (n - 1) + (kHistoryPoints - 1) / 2) / (kHistoryPoints - 1)]);
        shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    }
    // For an element with an exam date, each question's chance on that date changes only when it
    // is answered: the groups' sums follow the answers.
    std::array<std::vector<double>, 3> sums;
    for (auto &variant : sums) {
        variant.assign(groups.size(), 0.0);
        for (size_t g = 0; g < groups.size(); ++g)
            variant[g] = static_cast<double>(groups[g].questions.size()) * states.parameters().guess;
    }
    auto point = [&](qint64 day) {
        HistoryPoint p{LocalDays::date(day), {}, {}};
        // Today's point is capped at the present, so no chance is taken from later in the day.
        const qint64 end = std::min(LocalDays::endOf(day), present);
        for (size_t e = 0; e < elements.size(); ++e) {
            const StudyElement &element = elements[e];
            double probability;
            if (m_exams[e]) {
                std::array<double, 3> passes{};
                std::vector<double> chances(element.groups.size());
                for (size_t v = 0; v < sums.size(); ++v) {
                    for (size_t i = 0; i < element.groups.size(); ++i) {
                        const int g = element.groups[i];
                        chances[i] = sums[v][size_t(g)] / static_cast<double>(groups[size_t(g)].questions.size());
                    }
                    passes[v] = PassProbability(chances, element.passMark);
                }
                // The pass chances of the three variants, indexed 0 to 2 for variants -1 to 1, are
                // combined into one probability.
                probability = OverGrowth(passes);
            } else {
                // An element without an exam date falls back on the chanceOf callback at the end
                // of the day.
                probability = chanceOf(static_cast<int>(e), end);
            }
            p.percents.push_back(ReadinessPercent(probability));
            p.scores.push_back(scoreOf(static_cast<int>(e), end));
        }
        m_points.push_back(std::move(p));
    };
    size_t nextShown = 0;
    qint64 current = 0;
    bool started = false;
    const size_t windowStart = states.windowStart();
    for (size_t index = 0; index < events.size(); ++index) {
        const AnswerEvent &event = events[index];
        const bool prefix = index < windowStart;
        const qint64 day = days.dayOf(event.at);
        // A point is written when the day changes and the day just finished is the next shown one.
        // Because shown is ascending and drawn from answerDays, nextShown keeps pace with the
        // days.
        if (started && day != current) {
            if (nextShown < shown.size() && shown[nextShown] == current) {
                point(current);
                ++nextShown;
            }
        }
        current = day;
        started = true;
        if (event.question >= 0 && event.current) {
            const int group = pool.questions()[size_t(event.question)].group;
            const std::optional<qint64> exam = group >= 0 ? m_exams[size_t(groups[size_t(group)].element)]
                                                          : std::nullopt;
            const QuestionMemory &memory = states.memory(event.question);
            // Only the answered question's chance on the exam date can change. Adding its
            // after-minus-before difference updates the group sums in constant time instead of
            // summing the whole group again.
            std::array<double, 3> before{};
            if (exam) {
                for (int v = -1; v < 2; ++v)
                    before[size_t(v + 1)] = states.chance(memory, *exam, v);
            }
            states.take(event, prefix, true);
            if (exam) {
                for (int v = -1; v < 2; ++v)
                    sums[size_t(v + 1)][size_t(group)] += states.chance(memory, *exam, v) - before[size_t(v + 1)];
            }
        } else {
            states.take(event, prefix, true);
        }
    }
    // The last day always gets a point, since the thinning keeps the final answer day.
    if (started)
        point(current);
}

void ReadinessHistory::moved(const PoolStructure &pool, const std::vector<int> &elements, qint64 at, const Chance &chanceOf,
                             const Score &scoreOf)
{
    // The last point of the history always holds the readiness of now: today's point follows
    // the answers, and only the elements answered in change.
    LocalDays days;
    const QDate day = LocalDays::date(days.dayOf(at));
    // A new day copies the last point's values, so elements that received no answer keep their
    // readiness.
    if (m_points.empty() || m_points.back().day < day) {
        std::vector<int> percents;
        std::vector<double> scores;
        if (m_points.empty()) {
            for (size_t e = 0; e < pool.elements().size(); ++e) {
                const int element = static_cast<int>(e);
                // With no history yet, each element is evaluated at its exam moment, or at `at`
                // where it has none.
                percents.push_back(ReadinessPercent(chanceOf(element, pool.examMoment(element, at).value_or(at))));
                scores.push_back(scoreOf(element, at));
            }
        } else {
            percents = m_points.back().percents;
            scores = m_points.back().scores;
        }
        m_points.push_back({day, std::move(percents), std::move(scores)});
        if (m_points.size() > kHistoryPoints) {
            // Keeps the spacing even: the point between the two closest neighbours goes.
            size_t drop = 1;
            qint64 narrowest = std::numeric_limits<qint64>::max();
            for (size_t i = 1; i + 1 < m_points.size(); ++i) {
                const qint64 gap = m_points[i - 1].day.daysTo(m_points[i + 1].day);
                if (gap < narrowest) {
                    narrowest = gap;
                    drop = i;
                }
            }
            m_points.erase(m_points.begin() + static_cast<std::ptrdiff_t>(drop));
        }
    }
    for (const int element : elements) {
        if (element < 0)
            continue;
        // Elements without a stored exam moment, including any beyond m_exams, use `at`. The max
        // below keeps the target from falling before `at`.
        const qint64 target = element < static_cast<int>(m_exams.size()) && m_exams[size_t(element)]
                                  ? *m_exams[size_t(element)]
                                  : at;
        m_points.back().percents[size_t(element)] = ReadinessPercent(chanceOf(element, std::max(target, at)));
        m_points.back().scores[size_t(element)] = scoreOf(element, at);
    }
}

} // namespace corvane
