#pragma once

#include <QtGlobal>

#include <array>
#include <vector>

namespace corvane {

// What the student remembers of each question, after FSRS-6 (the free spaced-repetition
// scheduler's memory model: stability S in days, difficulty D from 1 to 10, and retrievability R,
// the chance of recalling after t days, R = (1 + F t / S)^-w20). Two things are added for exam
// questions with four choices, both fitted to the student's own log: the chance g of a right
// answer without remembering (first sight, elimination, luck), so that the chance of a right answer
// is c = R + (1 - R) g, and a scale on every stability. The decay w20 is fitted too. g is fitted
// twice: at first sight it includes what the student knew before; once a question has been seen,
// that knowledge lives in its memory state and g is elimination and luck alone.
struct MemoryParameters
{
    static constexpr int kWeights = 21;
    std::array<double, kWeights> w{};
    double guess = 0.25;        // g: the chance at first sight, prior knowledge included
    // The chance of a right answer to a question seen before but no longer recalled: elimination
    // and luck only, for what a student knew at first sight is in that question's memory now.
    double forgottenGuess = 0.25;
    double stabilityScale = 1;  // multiplies S wherever R is computed
    // How uncertain the growth of stability after a right answer (w8) still is after the fit: the
    // standard deviation of w8 given the log. Only answers to questions reviewed before tell it.
    double growthSpread = 0;

    // FSRS-6's published defaults, g = 0.25 and no scale.
    static MemoryParameters defaults();
    double decay() const { return w[20]; }
};

// How uncertain the growth of stability after a right answer (w8) is before a log tells: the
// standard deviation of the fit's prior on it.
inline constexpr double kGrowthUncertainty = 1.5;

// One question's memory: nothing until its first review.
struct MemoryState
{
    double stability = 0; // days
    double difficulty = 0;
    qint64 last = 0;      // the latest review, seconds since the epoch
    int reviews = 0;
};

// Review ratings: only these two occur, a wrong answer and a right one.
inline constexpr int kWrong = 1;
inline constexpr int kRight = 3;

// Days from `from` to `to`, nil when `to` is not later.
double DaysBetween(qint64 from, qint64 to);

// The chance of recalling `days` after the latest review, for stability `stability`.
double Retrievability(const MemoryParameters &parameters, double days, double stability);

// The state after a review at `at` with rating kWrong or kRight. A review earlier than the latest
// counts as at the same moment.
MemoryState Reviewed(const MemoryParameters &parameters, const MemoryState &before, qint64 at, int rating);

// Reviewed() for many reviews under the same parameters: what depends on the weights alone is
// worked out once.
class Reviewer
{
public:
    explicit Reviewer(const MemoryParameters &parameters);
    MemoryState operator()(const MemoryState &before, qint64 at, int rating) const;
    // ChanceRight() under these parameters.
    double chance(const MemoryState &state, qint64 at) const;
    // For a fit that keeps its own times: R `days` after the latest review, and one review's
    // change of stability and difficulty given R before it (the time and count are the caller's).
    double recall(double days, double stability) const;
    void step(MemoryState &state, double recall, double days, int rating) const;
    const MemoryParameters &parameters() const { return m_parameters; }

private:
    MemoryParameters m_parameters;
    std::array<double, 8> m_constants{};
};

// The chance of a right answer at `at`: g for a question never reviewed.
double ChanceRight(const MemoryParameters &parameters, const MemoryState &state, qint64 at);

} // namespace corvane
