/*
 * Carries a question's stability and difficulty through each review and gives the chance of a
 * right answer from a state at a moment. Constants holds the parts of a review that depend on the
 * weights alone. Reviewed and ChanceRight rebuild them on every call, while Reviewer works them
 * out once in its constructor and keeps eight values, the eighth being the factor F already
 * divided by the stability scale. Both paths end in step, which takes R from the state before the
 * review, so R must be computed before the state changes.
 */
#include "study/memory.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr double kSecondsPerDay = 86400.0;
// Every review clamps stability to this range, from 0.001 days up to 36500 days (about a hundred
// years).
constexpr double kMinStability = 0.001;
constexpr double kMaxStability = 36500.0;

// x^y for x > 0: a logarithm and an exponential cost half of what pow() does for full accuracy,
// and the fit calls it millions of times.
inline double power(double x, double y)
{
    // Only valid for x > 0. The callers pass stabilities of at least kMinStability, difficulties
    // of at least 1, and bases of at least 1.
    return std::exp(y * std::log(x));
}

double initialDifficulty(const double *w, int rating)
{
    // With the defaults, D0(1) = 6.4133 - 1 + 1 = 6.41, while D0(3) = 6.4133 - e^1.667 + 1 ≈ 1.12.
    // The constructor clamps both to 1..10.
    return w[4] - std::exp(w[5] * (rating - 1)) + 1;
}

// The factor F of R = (1 + F t / S)^-decay, which makes R = 0.9 when t = S.
double factorOf(double decay)
{
    // With the default decay 0.1542, F = 0.9^-6.485 - 1 ≈ 0.98. Then t = S gives (1.98)^-0.1542 =
    // 0.9.
    return std::pow(0.9, -1.0 / decay) - 1.0;
}

// What a review computes from the weights alone, worked out once for many reviews.
struct Constants
{
    explicit Constants(const double *weights)
        : w(weights)
        , firstWrong(std::clamp(initialDifficulty(w, kWrong), 1.0, 10.0))
        , firstRight(std::clamp(initialDifficulty(w, kRight), 1.0, 10.0))
        , easy(initialDifficulty(w, 4))
        , growth(std::exp(w[8]))
        , shortRight(std::exp(w[17] * (kRight - 3 + w[18])))
        , shortWrong(std::exp(w[17] * (kWrong - 3 + w[18])))
        , lapseCap(std::exp(w[17] * w[18]))
    {
    }
    // The same from values worked out before (Reviewer's).
    Constants(const double *weights, const std::array<double, 8> &values)
        : w(weights)
        , firstWrong(values[0])
        , firstRight(values[1])
        , easy(values[2])
        , growth(values[3])
        , shortRight(values[4])
        , shortWrong(values[5])
        , lapseCap(values[6])
    {
    }
    const double *w;
    double firstWrong, firstRight; // D after a first review
    double easy;                   // D0(4), unclamped, where D reverts to
    double growth;                 // e^w8
    double shortRight, shortWrong; // e^(w17 (G - 3 + w18))
    double lapseCap;               // e^(w17 w18)
};

// One review with R already known (from the state before it); t in days.
void step(const Constants &c, double r, double days, MemoryState &state, int rating)
{
    const double *w = c.w;
    if (state.reviews == 0) {
        // A first review sets stability from the weights alone: w0 after a wrong answer (0.212
        // days by default) and w2 after a right one (2.3065 days). R is ignored.
        state.stability = std::clamp(w[rating - 1], kMinStability, kMaxStability);
        state.difficulty = rating >= kRight ? c.firstRight : c.firstWrong;
        return;
    }
    const double s = state.stability;
    const double d = state.difficulty;
    double next;
    // A review within a day of the last uses the short-term rule, S · e^(w17 (G - 3 + w18)) ·
    // S^-w19. A right answer never lowers S.
    if (days < 1) {
        next = s * (rating >= kRight ? c.shortRight : c.shortWrong) * power(s, -w[19]);
        if (rating >= 3)
            next = std::max(next, s);
    } else if (rating >= 2) {
        // A right answer grows S by a factor 1 + e^w8 (11 - D) S^-w9 (e^(w10 (1 - R)) - 1). At R =
        // 1 the growth is nil, and the lower R was, the more S grows.
        next = s * (1 + c.growth * (11 - d) * power(s, -w[9]) * (std::exp(w[10] * (1 - r)) - 1));
    } else {
        // A wrong answer after a day or more: the lapse formula, capped at s / e^(w17 w18).
        next = std::min(w[11] * power(d, -w[12]) * (power(s + 1, w[13]) - 1) * std::exp(w[14] * (1 - r)),
                        s / c.lapseCap);
    }
    state.stability = std::clamp(next, kMinStability, kMaxStability);
    // A right answer (3) leaves D unchanged here, while a wrong one (1) adds 2 w6 (10 - D) / 9.
    // The result is then pulled toward D0(4) by weight w7.
    const double damped = d - w[6] * (rating - 3) * (10 - d) / 9;
    state.difficulty = std::clamp(w[7] * c.easy + (1 - w[7]) * damped, 1.0, 10.0);
}


} // namespace

double DaysBetween(qint64 from, qint64 to)
{
    // 43200 seconds gives 0.5. A `to` equal to or earlier than `from` gives 0, never a negative
    // gap.
    return to > from ? static_cast<double>(to - from) / kSecondsPerDay : 0.0;
}

MemoryParameters MemoryParameters::defaults()
{
    MemoryParameters parameters;
    // The last weight, w20, is the decay.
    parameters.w = {0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194, 0.001,  1.8722, 0.1666, 0.796,
                    1.4835, 0.0614, 0.2629, 1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};
    parameters.growthSpread = kGrowthUncertainty;
    return parameters;
}

double Retrievability(const MemoryParameters &parameters, double days, double stability)
{
    const double decay = parameters.decay();
    // A negative gap counts as none, and the stability is multiplied by the scale.
    return power(1 + factorOf(decay) * std::max(days, 0.0) / (parameters.stabilityScale * stability), -decay);
}

namespace {

// R with F / scale worked out before.
double recall(double factor, double decay, double days, double stability)
{
    return power(1 + factor * std::max(days, 0.0) / stability, -decay);
}

MemoryState reviewed(const MemoryParameters &parameters, const Constants &constants, double factor,
                     const MemoryState &before, qint64 at, int rating)
{
    MemoryState after = before;
    const double days = DaysBetween(before.last, at);
    // A first review has no R, and step ignores the 0 passed in.
    const double r = before.reviews > 0 ? recall(factor, parameters.decay(), days, before.stability) : 0.0;
    step(constants, r, days, after, rating);
    // The latest time never moves back, so a review logged out of order counts as at the latest
    // moment.
    after.last = before.reviews == 0 ? at : std::max(before.last, at);
    ++after.reviews;
    return after;
}

} // namespace

Reviewer::Reviewer(const MemoryParameters &parameters)
    : m_parameters(parameters)
{
    const Constants constants(m_parameters.w.data());
    // Index 7 is F / scale, the factor that recall and chance use.
    m_constants = {constants.firstWrong, constants.firstRight, constants.easy,      constants.growth,
                   constants.shortRight, constants.shortWrong, constants.lapseCap,
                   factorOf(m_parameters.decay()) / m_parameters.stabilityScale};
}

void Reviewer::step(MemoryState &state, double recall, double days, int rating) const
{
    // Only stability and difficulty change; the caller keeps `last` and `reviews`.
    corvane::step(Constants(m_parameters.w.data(), m_constants), recall, days, state, rating);
}

double Reviewer::recall(double days, double stability) const
{
    return corvane::recall(m_constants[7], m_parameters.decay(), days, stability);
}

MemoryState Reviewer::operator()(const MemoryState &before, qint64 at, int rating) const
{
    Constants constants(m_parameters.w.data(), m_constants);
    return reviewed(m_parameters, constants, m_constants[7], before, at, rating);
}

double Reviewer::chance(const MemoryState &state, qint64 at) const
{
    // A state never reviewed gives `guess`. Otherwise the result is R + (1 - R) · forgottenGuess,
    // so R = 0.8 with 0.25 gives 0.85.
    if (state.reviews == 0)
        return m_parameters.guess;
    const double r = corvane::recall(m_constants[7], m_parameters.decay(), DaysBetween(state.last, at), state.stability);
    return r + (1 - r) * m_parameters.forgottenGuess;
}

MemoryState Reviewed(const MemoryParameters &parameters, const MemoryState &before, qint64 at, int rating)
{
    MemoryState after = before;
    const double days = DaysBetween(before.last, at);
    const double r = before.reviews > 0 ? Retrievability(parameters, days, before.stability) : 0.0;
    // Uses the same formulas as Reviewer::operator(), but it rebuilds the constants and calls
    // Retrievability on every call.
    step(Constants(parameters.w.data()), r, days, after, rating);
    after.last = before.reviews == 0 ? at : std::max(before.last, at);
    ++after.reviews;
    return after;
}

double ChanceRight(const MemoryParameters &parameters, const MemoryState &state, qint64 at)
{
    if (state.reviews == 0)
        return parameters.guess;
    const double r = Retrievability(parameters, DaysBetween(state.last, at), state.stability);
    return r + (1 - r) * parameters.forgottenGuess;
}

} // namespace corvane
