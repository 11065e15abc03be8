#pragma once

#include "study/memory.h"
#include "study/memoryfit.h"
#include "study/timeline.h"

#include <array>
#include <vector>

namespace corvane {

class PoolStructure;

// One question's memory, with the growth of stability one step less and more certain than fitted:
// what the forecast copies to run the engine ahead.
struct QuestionMemory
{
    MemoryState memory; // from its quiz, exam and learn answers to it as it reads now
    std::array<MemoryState, 2> spread;
};

// What the log says the student knows of one question.
struct QuestionRecord
{
    qint64 latestAt = 0; // the latest quiz, exam or learn answer
    bool answered = false;
    bool known = false;
    qint64 reviewedAt = 0; // the latest such answer to the question as it reads now
    bool reviewed = false;
    bool missed = false; // that answer was wrong
    int wrong = 0;       // wrong answers to the question as it reads now
};

// How readiness weighs the three settings of the growth of stability: three points of Gauss and
// Hermite's rule, at w8 and w8 -/+ sqrt(3) spreads.
inline constexpr std::array<double, 3> kGrowthWeights{2.0 / 3, 1.0 / 6, 1.0 / 6};
// The three values mixed by those weights, in this order (a reordered sum could change a tie).
double OverGrowth(const std::array<double, 3> &values);

// A fit's reviews, copied, for a fit that may run on another thread: FitMemory(data), then
// QuestionStates::installFit().
struct FitJob
{
    FitData data;
    size_t windowStart = 0;   // the index of the events where the fit's window starts
    quint64 reviewsTaken = 0; // new reviews taken in when it was made
};

// The memory and the knowledge of every question, answer by answer, and the fit of the memory's
// parameters to the latest reviews (the fit's window). A question is known when its latest quiz,
// exam or learn answer (by time, then by the order written) is right and was given to the question
// as it reads now. Reviews before the window follow the default parameters.
class QuestionStates
{
public:
    QuestionStates() = default;
    explicit QuestionStates(const PoolStructure &pool);

    const std::vector<QuestionMemory> &memories() const { return m_memories; }
    const QuestionMemory &memory(int question) const { return m_memories[size_t(question)]; }
    const QuestionRecord &record(int question) const { return m_records[size_t(question)]; }
    int knownIn(int group) const { return m_groupKnown[size_t(group)]; }
    const MemoryParameters &parameters() const { return m_parameters; }
    const Reviewer &reviewer() const { return m_reviewers[0]; }
    // The settings of the growth readiness weighs: 1 when the fit is certain of it, else 3.
    size_t variants() const { return m_parameters.growthSpread == 0 ? 1 : 3; }

    // The chance of a right answer at `at` under the fitted parameters (variant -1) or one of the
    // two spread settings of the growth (0, 1).
    double chance(const QuestionMemory &memory, qint64 at, int variant = -1) const;
    // A review of a copy, as take() would make it.
    void review(QuestionMemory &memory, qint64 at, bool right) const;
    // The reviews of one setting: -1 the fitted parameters, 0 and 1 the spread settings.
    const Reviewer &reviewerOf(int variant) const { return m_reviewers[size_t(variant + 1)]; }
    // The memories as they stood just before `moment`: those of questions answered since told
    // again from their earlier reviews in `events` (the timeline these states follow).
    std::vector<QuestionMemory> memoriesAt(qint64 moment, const std::vector<AnswerEvent> &events) const;

    // Forgets every answer; the parameters and the window stay.
    void clear();
    // Takes an answer in; `prefix`: before the window, under the default parameters. A new answer
    // counts towards the next fit; one replayed does not.
    void take(const AnswerEvent &event, bool prefix = false, bool replayed = false);
    // Replays the whole timeline, the memory at the window's start from the fit.
    void takeAll(const std::vector<AnswerEvent> &events);
    // An answer placed at `position` among `events`, before the last (a clock put back): its
    // question's memory told again from its reviews.
    void insertedAt(size_t position, const std::vector<AnswerEvent> &events);
    size_t windowStart() const { return m_windowStart; }

    // Fits the parameters to the latest reviews of `events`; its window starts there.
    void fit(const std::vector<AnswerEvent> &events);
    // The same in two steps around the fit itself: the reviews to fit, and the fit's outcome
    // taken in (the memory is then as of the old parameters until replayed).
    FitJob prepareFit(const std::vector<AnswerEvent> &events);
    // The fit itself, on any thread.
    static MemoryParameters fitOf(const FitData &data);
    void installFit(const FitJob &job, const MemoryParameters &parameters);
    bool fitted() const { return m_fitted; }
    bool refitDue() const;

private:
    void setParameters(const MemoryParameters &parameters);
    void noteLatest(int question, const AnswerEvent &event);
    void noteReview(int question, const AnswerEvent &event);
    void setKnown(int question, bool known);
    void rebuild(int question, const std::vector<AnswerEvent> &events);

    std::vector<int> m_groupOf; // by question: its group, -1 for none
    std::vector<QuestionMemory> m_memories;
    std::vector<QuestionRecord> m_records;
    std::vector<int> m_groupKnown;
    MemoryParameters m_parameters = MemoryParameters::defaults();
    // Reviews under m_parameters, then with w8 lower and higher.
    std::array<Reviewer, 3> m_reviewers{Reviewer(MemoryParameters::defaults()), Reviewer(MemoryParameters::defaults()),
                                        Reviewer(MemoryParameters::defaults())};
    Reviewer m_defaultReviewer{MemoryParameters::defaults()};
    int m_reviewsSinceFit = 0;
    quint64 m_reviewsTaken = 0; // new reviews, ever
    bool m_fitted = false;
    // The fit learns from the reviews from m_windowStart (an index of the events) on, and only
    // they follow its parameters; the older ones follow the defaults, their memory at m_prefixEnd
    // kept.
    size_t m_windowStart = 0;
    std::vector<MemoryState> m_prefixStates;
    size_t m_prefixEnd = 0;
};

} // namespace corvane
