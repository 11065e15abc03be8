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
    const MemoryParameters &parameters() const { return m_parameters; }

private:
    MemoryParameters m_parameters;
    std::array<double, 8> m_constants{};
};

// The chance of a right answer at `at`: g for a question never reviewed.
double ChanceRight(const MemoryParameters &parameters, const MemoryState &state, qint64 at);

// The reviews a fit learns from, in time order: items are questions numbered from 0, each
// starting from its state before these reviews (a state of no reviews for one seen first here).
struct FitData
{
    struct Review
    {
        int item = 0;
        qint64 at = 0;
        bool right = false;
    };
    std::vector<Review> reviews;
    std::vector<MemoryState> before; // by item
};

// Fits g, the stability scale, the decay, the first stabilities after a wrong and a right answer
// (w0, w2) and the growth of stability (w8) to the reviews: the chances predicted before each
// review (g at first sight) as likely as they can be given its outcome, with priors that keep a
// short log's predictions over the first week near the defaults'. Deterministic; the defaults for
// no reviews.
MemoryParameters FitMemory(const FitData &data);

} // namespace corvane
