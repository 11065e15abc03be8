#pragma once

#include <QDate>

#include <functional>
#include <optional>
#include <vector>

namespace corvane {

class QuestionStates;
class PoolStructure;
struct AnswerEvent;

// Readiness of each element at the end of a local calendar day with answers, for the exam date
// of the element when the history was made (for that moment when it had none).
struct HistoryPoint
{
    QDate day;
    std::vector<int> percents; // by element index
    // The right answers expected on an exam drawn at the end of the day (now for today), by
    // element index.
    std::vector<double> scores;
};

// The readiness history the progress window charts: at most a few hundred points, thinned evenly.
class ReadinessHistory
{
public:
    // The chance of passing the element's exam at `target`, as of `now`.
    using Chance = std::function<double(int element, qint64 target)>;
    // The right answers expected on an exam of the element drawn at `at`, as of then.
    using Score = std::function<double(int element, qint64 at)>;

    const std::vector<HistoryPoint> &points() const { return m_points; }
    void clear();
    // Replays `events` into `states` (cleared before), a point at the end of each day shown; the
    // exam dates are those that apply at `present`.
    void replay(const PoolStructure &pool, QuestionStates &states, const std::vector<AnswerEvent> &events, qint64 present,
                const Chance &chance, const Score &score);
    // After answers at `at` to `elements`: the last point holds the readiness of now, a new one
    // on a new day.
    void moved(const PoolStructure &pool, const std::vector<int> &elements, qint64 at, const Chance &chance,
               const Score &score);

private:
    std::vector<HistoryPoint> m_points;
    std::vector<std::optional<qint64>> m_exams; // by element: what the history is for
};

} // namespace corvane
