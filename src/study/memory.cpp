#include "study/memory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace corvane {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kMinStability = 0.001;
constexpr double kMaxStability = 36500.0;

// Priors of the fit, centred on the defaults: g ~ Beta(8, 22), whose mode is 0.25 and which
// weighs as much as 28 first answers; log scale ~ N(0, 1); log decay ~ N(log w20, 0.7).
constexpr double kGuessPriorRight = 8;
constexpr double kGuessPriorWrong = 22;
constexpr double kScaleSigma = 1.0;
constexpr double kDecaySigma = 0.7;
// Bounds that keep a fit on a strange log within reason.
constexpr double kMinGuess = 0.01;
constexpr double kMaxGuess = 0.95;
constexpr double kMinLogScale = -4.6; // 0.01
constexpr double kMaxLogScale = 4.6;  // 100
constexpr double kMinDecay = 0.03;
constexpr double kMaxDecay = 3.0;

double initialDifficulty(const double *w, int rating)
{
    return w[4] - std::exp(w[5] * (rating - 1)) + 1;
}

// The factor F of R = (1 + F t / S)^-decay, which makes R = 0.9 when t = S.
double factorOf(double decay)
{
    return std::pow(0.9, -1.0 / decay) - 1.0;
}

// One review with R already known (from the state before it); t in days.
void step(const double *w, double r, double days, MemoryState &state, int rating)
{
    if (state.reviews == 0) {
        state.stability = w[rating - 1];
        state.difficulty = std::clamp(initialDifficulty(w, rating), 1.0, 10.0);
        state.stability = std::clamp(state.stability, kMinStability, kMaxStability);
        return;
    }
    const double s = state.stability;
    const double d = state.difficulty;
    double next;
    if (days < 1) {
        next = s * std::exp(w[17] * (rating - 3 + w[18])) * std::pow(s, -w[19]);
        if (rating >= 3)
            next = std::max(next, s);
    } else if (rating >= 2) {
        next = s * (1 + std::exp(w[8]) * (11 - d) * std::pow(s, -w[9]) * (std::exp(w[10] * (1 - r)) - 1));
    } else {
        next = std::min(w[11] * std::pow(d, -w[12]) * (std::pow(s + 1, w[13]) - 1) * std::exp(w[14] * (1 - r)),
                        s / std::exp(w[17] * w[18]));
    }
    state.stability = std::clamp(next, kMinStability, kMaxStability);
    const double damped = d - w[6] * (rating - 3) * (10 - d) / 9;
    state.difficulty = std::clamp(w[7] * initialDifficulty(w, 4) + (1 - w[7]) * damped, 1.0, 10.0);
}

double daysBetween(qint64 from, qint64 to)
{
    return to > from ? static_cast<double>(to - from) / kSecondsPerDay : 0.0;
}

// What one pass over the reviews with a given scale and decay leaves for the choice of g.
struct PassResult
{
    double firstRight = 0;
    double wrong = 0;              // first-sight and later
    double logForgotten = 0;       // sum of log(1 - R) over wrong reviews
    std::vector<double> rightRecall; // R of every right review after the first
};

void runPass(const FitData &data, const double *w, double scale, double decay, PassResult &out,
             std::vector<MemoryState> &states)
{
    out.firstRight = out.wrong = out.logForgotten = 0;
    out.rightRecall.clear();
    states = data.before;
    const double factor = factorOf(decay);
    for (const FitData::Review &review : data.reviews) {
        MemoryState &state = states[size_t(review.item)];
        double r = 0;
        const double days = daysBetween(state.last, review.at);
        if (state.reviews == 0) {
            if (review.right)
                out.firstRight += 1;
            else
                out.wrong += 1;
        } else {
            r = std::pow(1 + factor * days / (scale * state.stability), -decay);
            if (review.right) {
                out.rightRecall.push_back(r);
            } else {
                out.wrong += 1;
                out.logForgotten += std::log(std::max(1 - r, 1e-4));
            }
        }
        step(w, r, days, state, review.right ? kRight : kWrong);
        state.last = state.reviews == 0 ? review.at : std::max(state.last, review.at);
        ++state.reviews;
    }
}

// The most likely g for a pass, and the log-likelihood there (with g's prior).
std::pair<double, double> bestGuess(const PassResult &pass, double start)
{
    const double a = pass.firstRight + kGuessPriorRight - 1;
    const double b = pass.wrong + kGuessPriorWrong - 1;
    auto derivatives = [&](double g, double &first, double &second) {
        first = a / g - b / (1 - g);
        second = -a / (g * g) - b / ((1 - g) * (1 - g));
        for (const double r : pass.rightRecall) {
            const double u = (1 - r) / (r + (1 - r) * g);
            first += u;
            second -= u * u;
        }
    };
    // The log-likelihood is concave in g: Newton's steps, kept inside a shrinking bracket.
    double low = kMinGuess, high = kMaxGuess;
    double g = std::clamp(start, low, high);
    for (int i = 0; i < 40; ++i) {
        double first, second;
        derivatives(g, first, second);
        if (first > 0)
            low = g;
        else
            high = g;
        double next = second < 0 ? g - first / second : (low + high) / 2;
        if (!(next > low && next < high))
            next = (low + high) / 2;
        if (std::abs(next - g) < 1e-9) {
            g = next;
            break;
        }
        g = next;
        if (high - low < 1e-9)
            break;
    }
    double value = a * std::log(g) + b * std::log(1 - g) + pass.logForgotten;
    for (const double r : pass.rightRecall)
        value += std::log(r + (1 - r) * g);
    return {g, value};
}

} // namespace

MemoryParameters MemoryParameters::defaults()
{
    MemoryParameters parameters;
    parameters.w = {0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194, 0.001,  1.8722, 0.1666, 0.796,
                    1.4835, 0.0614, 0.2629, 1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};
    return parameters;
}

double Retrievability(const MemoryParameters &parameters, double days, double stability)
{
    const double decay = parameters.decay();
    return std::pow(1 + factorOf(decay) * std::max(days, 0.0) / (parameters.stabilityScale * stability), -decay);
}

MemoryState Reviewed(const MemoryParameters &parameters, const MemoryState &before, qint64 at, int rating)
{
    MemoryState after = before;
    const double days = daysBetween(before.last, at);
    const double r = before.reviews > 0 ? Retrievability(parameters, days, before.stability) : 0.0;
    step(parameters.w.data(), r, days, after, rating);
    after.last = before.reviews == 0 ? at : std::max(before.last, at);
    ++after.reviews;
    return after;
}

double ChanceRight(const MemoryParameters &parameters, const MemoryState &state, qint64 at)
{
    if (state.reviews == 0)
        return parameters.guess;
    const double r = Retrievability(parameters, daysBetween(state.last, at), state.stability);
    return r + (1 - r) * parameters.guess;
}

MemoryParameters FitMemory(const FitData &data)
{
    MemoryParameters best = MemoryParameters::defaults();
    if (data.reviews.empty())
        return best;
    const double *w = best.w.data();
    const double defaultLogDecay = std::log(best.decay());
    PassResult pass;
    std::vector<MemoryState> states;
    double guess = best.guess;
    // The objective of a point (log scale, log decay): the likelihood at the best g, with priors.
    auto objective = [&](const std::array<double, 2> &x, double *g) {
        const double logScale = std::clamp(x[0], kMinLogScale, kMaxLogScale);
        const double logDecay = std::clamp(x[1], std::log(kMinDecay), std::log(kMaxDecay));
        runPass(data, w, std::exp(logScale), std::exp(logDecay), pass, states);
        const auto [bestG, value] = bestGuess(pass, guess);
        *g = bestG;
        const double zs = logScale / kScaleSigma;
        const double zd = (logDecay - defaultLogDecay) / kDecaySigma;
        // Outside the bounds the objective falls, so that the search comes back.
        const double outside = std::abs(x[0] - logScale) + std::abs(x[1] - logDecay);
        return value - 0.5 * (zs * zs + zd * zd) - 1e3 * outside;
    };

    // Nelder and Mead's simplex over the two, a fixed number of steps at most: deterministic.
    struct Vertex
    {
        std::array<double, 2> x;
        double value;
        double g;
    };
    std::array<Vertex, 3> simplex;
    const std::array<std::array<double, 2>, 3> starts = {
        std::array<double, 2>{0.0, defaultLogDecay},
        std::array<double, 2>{0.7, defaultLogDecay},
        std::array<double, 2>{0.0, defaultLogDecay + 0.5},
    };
    for (size_t i = 0; i < 3; ++i) {
        simplex[i].x = starts[i];
        simplex[i].value = objective(starts[i], &simplex[i].g);
        guess = simplex[i].g;
    }
    auto order = [&] {
        std::sort(simplex.begin(), simplex.end(),
                  [](const Vertex &p, const Vertex &q) { return p.value > q.value; });
    };
    auto along = [](const std::array<double, 2> &from, const std::array<double, 2> &to, double t) {
        return std::array<double, 2>{from[0] + t * (to[0] - from[0]), from[1] + t * (to[1] - from[1])};
    };
    int evaluations = 3;
    constexpr int kMaxEvaluations = 60;
    while (evaluations < kMaxEvaluations) {
        order();
        const double spread = std::max(std::abs(simplex[0].x[0] - simplex[2].x[0]) + std::abs(simplex[0].x[1] - simplex[2].x[1]),
                                       std::abs(simplex[0].x[0] - simplex[1].x[0]) + std::abs(simplex[0].x[1] - simplex[1].x[1]));
        if (spread < 1e-2)
            break;
        const std::array<double, 2> centre{(simplex[0].x[0] + simplex[1].x[0]) / 2,
                                           (simplex[0].x[1] + simplex[1].x[1]) / 2};
        Vertex &worst = simplex[2];
        Vertex reflected{along(worst.x, centre, 2.0), 0, 0};
        reflected.value = objective(reflected.x, &reflected.g);
        ++evaluations;
        if (reflected.value > simplex[0].value) {
            Vertex expanded{along(worst.x, centre, 3.0), 0, 0};
            expanded.value = objective(expanded.x, &expanded.g);
            ++evaluations;
            worst = expanded.value > reflected.value ? expanded : reflected;
        } else if (reflected.value > simplex[1].value) {
            worst = reflected;
        } else {
            const bool outside = reflected.value > worst.value;
            Vertex contracted{along(worst.x, centre, outside ? 1.5 : 0.5), 0, 0};
            contracted.value = objective(contracted.x, &contracted.g);
            ++evaluations;
            if (contracted.value > std::max(worst.value, outside ? reflected.value : worst.value)) {
                worst = contracted;
            } else {
                for (size_t i = 1; i < 3; ++i) {
                    simplex[i].x = along(simplex[0].x, simplex[i].x, 0.5);
                    simplex[i].value = objective(simplex[i].x, &simplex[i].g);
                    ++evaluations;
                }
            }
        }
    }
    order();
    if (qEnvironmentVariableIsSet("CORVANE_FIT_DEBUG"))
        fprintf(stderr, "fit: %d evaluations\n", evaluations);
    best.stabilityScale = std::exp(std::clamp(simplex[0].x[0], kMinLogScale, kMaxLogScale));
    best.w[20] = std::exp(std::clamp(simplex[0].x[1], std::log(kMinDecay), std::log(kMaxDecay)));
    best.guess = simplex[0].g;
    return best;
}

} // namespace corvane
