#include "study/memoryfit.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Priors of the fit: g ~ Beta(8, 22), whose mode is 0.25 and which weighs as much as 28 first
// answers; log scale ~ N(0, 1); log decay ~ N(log 0.5, 1); the first stability after a wrong
// answer ~ logN(log 1 day, 1), after a right one ~ logN(log w2, 1); the growth of stability
// w8 ~ N(0.6, 1.5). The decay, w0 and w8 are centred away from the defaults on purpose. A log
// often has to say how much is remembered weeks after the longest gap it holds, and there the
// defaults' flat tail promised more than students keep: a pass of the pool seen once looked ready
// for an exam three weeks on. With w0 at a day (a wrong answer here shows the right one, and that
// teaches) the chance a week after a first answer stays within a few points of the defaults';
// beyond, the curve falls faster until the log shows otherwise. The growth after a right answer
// is the last thing a log tells (a question answered right after a long gap, then asked again
// after another); until then the defaults' growth, learnt from years of flash cards, made one good
// review look like weeks of memory, and readiness said 95% to a student whose true chance was
// 80%. Centred where e^w8 is a quarter of the defaults', readiness comes from below as the second
// pass goes on.
constexpr double kDecayPrior = 0.5;
constexpr double kGrowthPrior = 0.6;
constexpr double kFirstWrongPrior = 1.0;
constexpr double kGuessPriorRight = 8;
constexpr double kGuessPriorWrong = 22;
constexpr double kScaleSigma = 1.0;
constexpr double kDecaySigma = 1.0;
constexpr double kInitialSigma = 1.0;
constexpr double kGrowthSigma = kGrowthUncertainty;
// The search ends when the simplex is this small (in logarithms) or after so many passes.
constexpr double kTolerance = 0.01;
constexpr int kMaxEvaluations = 300;
// A log longer than this is searched on a sample of its questions first, then on all of it.
constexpr size_t kSampleReviews = 3000;
constexpr int kRefineEvaluations = 40;
// Bounds that keep a fit on a strange log within reason.
constexpr double kMinGuess = 0.01;
constexpr double kMaxGuess = 0.95;
constexpr double kMinDecay = 0.03;
constexpr double kMaxDecay = 3.0;

// The reviews as a pass needs them: what does not depend on the parameters worked out once.
struct Prepared
{
    struct Review
    {
        int item;
        float days; // since the item's review before, or since its state before the reviews
        bool right;
    };
    std::vector<Review> reviews;
};

Prepared prepare(const FitData &data)
{
    Prepared prepared;
    prepared.reviews.reserve(data.reviews.size());
    std::vector<qint64> last(data.before.size());
    std::vector<bool> seen(data.before.size());
    for (size_t i = 0; i < data.before.size(); ++i) {
        last[i] = data.before[i].last;
        seen[i] = data.before[i].reviews > 0;
    }
    for (const FitData::Review &review : data.reviews) {
        const size_t item = size_t(review.item);
        const double days = seen[item] ? DaysBetween(last[item], review.at) : 0.0;
        prepared.reviews.push_back({review.item, static_cast<float>(days), review.right});
        last[item] = seen[item] ? std::max(last[item], review.at) : review.at;
        seen[item] = true;
    }
    return prepared;
}

// What one pass over the reviews with given weights, scale and decay leaves for the choice of g.
struct PassResult
{
    double firstRight = 0;
    double firstWrong = 0;
    double wrong = 0;              // later reviews
    double logForgotten = 0;       // sum of log(1 - R) over wrong reviews
    std::vector<double> rightRecall; // R of every right review after the first
};

void runPass(const FitData &data, const Prepared &prepared, const MemoryParameters &parameters, PassResult &out,
             std::vector<MemoryState> &states)
{
    out.firstRight = out.firstWrong = out.wrong = out.logForgotten = 0;
    out.rightRecall.clear();
    states = data.before;
    const Reviewer reviewer(parameters);
    for (const Prepared::Review &review : prepared.reviews) {
        MemoryState &state = states[size_t(review.item)];
        double r = 0;
        if (state.reviews == 0) {
            if (review.right)
                out.firstRight += 1;
            else
                out.firstWrong += 1;
        } else {
            r = reviewer.recall(review.days, state.stability);
            if (review.right) {
                out.rightRecall.push_back(r);
            } else {
                out.wrong += 1;
                out.logForgotten += std::log(std::max(1 - r, 1e-4));
            }
        }
        reviewer.step(state, r, review.days, review.right ? kRight : kWrong);
        ++state.reviews;
    }
}

// The most likely guesses for a pass, first sight's and the forgotten question's, and the
// log-likelihood there (with their priors).
struct Guesses
{
    double first = 0;
    double forgotten = 0;
    double value = 0;
};

Guesses bestGuesses(const PassResult &pass, double start, double priorWeight)
{
    // First sight: a Beta prior and counts, so the most likely value in closed form.
    const double firstA = pass.firstRight + priorWeight * (kGuessPriorRight - 1);
    const double firstB = pass.firstWrong + priorWeight * (kGuessPriorWrong - 1);
    const double first = std::clamp(firstA / (firstA + firstB), kMinGuess, kMaxGuess);
    // Forgotten: every later review that was not recalled is a guess, right or wrong.
    const double a = priorWeight * (kGuessPriorRight - 1);
    const double b = pass.wrong + priorWeight * (kGuessPriorWrong - 1);
    auto derivatives = [&](double g, double &d1, double &d2) {
        d1 = a / g - b / (1 - g);
        d2 = -a / (g * g) - b / ((1 - g) * (1 - g));
        for (const double r : pass.rightRecall) {
            const double u = (1 - r) / (r + (1 - r) * g);
            d1 += u;
            d2 -= u * u;
        }
    };
    // The log-likelihood is concave in g: Newton's steps, kept inside a shrinking bracket.
    double low = kMinGuess, high = kMaxGuess;
    double g = std::clamp(start, low, high);
    for (int i = 0; i < 40; ++i) {
        double d1, d2;
        derivatives(g, d1, d2);
        if (d1 > 0)
            low = g;
        else
            high = g;
        double next = d2 < 0 ? g - d1 / d2 : (low + high) / 2;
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
    double value = firstA * std::log(first) + firstB * std::log(1 - first) + a * std::log(g) + b * std::log(1 - g)
                   + pass.logForgotten;
    for (const double r : pass.rightRecall)
        value += std::log(r + (1 - r) * g);
    return {first, g, value};
}

} // namespace

MemoryParameters FitMemory(const FitData &data)
{
    MemoryParameters best = MemoryParameters::defaults();
    if (data.reviews.empty())
        return best;
    // What is fitted, in logarithms but for w8: the scale on stability, the decay, the first
    // stability after a wrong answer (w0) and after a right one (w2), and the growth of stability
    // after a right answer (w8); g comes with each point.
    struct Dimension
    {
        double centre;
        double sigma; // of the prior
        double low;
        double high;
    };
    const std::array<Dimension, 5> dimensions{{
        {0.0, kScaleSigma, std::log(0.01), std::log(100.0)},
        {std::log(kDecayPrior), kDecaySigma, std::log(kMinDecay), std::log(kMaxDecay)},
        {std::log(kFirstWrongPrior), kInitialSigma, std::log(0.005), std::log(100.0)},
        {std::log(best.w[2]), kInitialSigma, std::log(0.05), std::log(1000.0)},
        {kGrowthPrior, kGrowthSigma, -3.0, 4.0},
    }};
    constexpr size_t kDimensions = dimensions.size();
    using Point = std::array<double, kDimensions>;
    struct Vertex
    {
        Point x;
        double value = 0;
        double g = 0;
        double forgotten = 0;
    };

    // The data a search runs on: all of it, or for a first search on a long log the reviews of
    // every k-th question, with the priors weighed down alike.
    struct Sample
    {
        const FitData *data;
        Prepared prepared;
        double priorWeight;
    };
    PassResult pass;
    std::vector<MemoryState> states;
    MemoryParameters trial = best;
    double guess = best.forgottenGuess;
    auto objective = [&](const Sample &sample, const Point &x) {
        double prior = 0, outside = 0;
        Point y;
        for (size_t i = 0; i < kDimensions; ++i) {
            y[i] = std::clamp(x[i], dimensions[i].low, dimensions[i].high);
            outside += std::abs(x[i] - y[i]);
            const double z = (y[i] - dimensions[i].centre) / dimensions[i].sigma;
            prior -= 0.5 * z * z;
        }
        trial.w[0] = std::exp(y[2]);
        trial.w[2] = std::exp(y[3]);
        trial.w[8] = y[4];
        trial.stabilityScale = std::exp(y[0]);
        trial.w[20] = std::exp(y[1]);
        runPass(*sample.data, sample.prepared, trial, pass, states);
        const Guesses guesses = bestGuesses(pass, guess, sample.priorWeight);
        guess = guesses.forgotten;
        // Outside the bounds the objective falls, so that the search comes back.
        return Vertex{x, guesses.value + sample.priorWeight * prior - 1e3 * outside, guesses.first, guesses.forgotten};
    };

    // Nelder and Mead's simplex, a fixed number of evaluations at most: deterministic.
    auto search = [&](const Sample &sample, const Point &start, double step, double tolerance, int limit) {
        std::array<Vertex, kDimensions + 1> simplex;
        for (size_t v = 0; v <= kDimensions; ++v) {
            Point x = start;
            if (v > 0)
                x[v - 1] += step;
            simplex[v] = objective(sample, x);
        }
        auto along = [](const Point &from, const Point &to, double t) {
            Point p;
            for (size_t i = 0; i < p.size(); ++i)
                p[i] = from[i] + t * (to[i] - from[i]);
            return p;
        };
        auto better = [](const Vertex &p, const Vertex &q) { return p.value > q.value; };
        int evaluations = static_cast<int>(kDimensions) + 1;
        while (evaluations < limit) {
            std::sort(simplex.begin(), simplex.end(), better);
            double spread = 0;
            for (size_t v = 1; v <= kDimensions; ++v) {
                for (size_t i = 0; i < kDimensions; ++i)
                    spread = std::max(spread, std::abs(simplex[v].x[i] - simplex[0].x[i]));
            }
            if (spread < tolerance)
                break;
            Point centre{};
            for (size_t v = 0; v < kDimensions; ++v) {
                for (size_t i = 0; i < kDimensions; ++i)
                    centre[i] += simplex[v].x[i] / static_cast<double>(kDimensions);
            }
            Vertex &worst = simplex[kDimensions];
            const Vertex reflected = objective(sample, along(worst.x, centre, 2.0));
            ++evaluations;
            if (reflected.value > simplex[0].value) {
                const Vertex expanded = objective(sample, along(worst.x, centre, 3.0));
                ++evaluations;
                worst = expanded.value > reflected.value ? expanded : reflected;
            } else if (reflected.value > simplex[kDimensions - 1].value) {
                worst = reflected;
            } else {
                const bool outside = reflected.value > worst.value;
                const Vertex contracted = objective(sample, along(worst.x, centre, outside ? 1.5 : 0.5));
                ++evaluations;
                if (contracted.value > (outside ? reflected.value : worst.value)) {
                    worst = contracted;
                } else {
                    for (size_t v = 1; v <= kDimensions; ++v) {
                        simplex[v] = objective(sample, along(simplex[0].x, simplex[v].x, 0.5));
                        ++evaluations;
                    }
                }
            }
        }
        std::sort(simplex.begin(), simplex.end(), better);
        return simplex[0];
    };

    Point start;
    for (size_t i = 0; i < kDimensions; ++i)
        start[i] = dimensions[i].centre;
    const Sample all{&data, prepare(data), 1.0};
    Vertex found;
    if (data.reviews.size() > kSampleReviews) {
        // A long log: the search on a sample first, then a short one on everything from there.
        const size_t every = (data.reviews.size() + kSampleReviews - 1) / kSampleReviews;
        FitData part;
        std::vector<int> items(data.before.size(), -1);
        for (size_t item = 0; item < data.before.size(); item += every) {
            items[item] = static_cast<int>(part.before.size());
            part.before.push_back(data.before[item]);
        }
        for (const FitData::Review &review : data.reviews) {
            if (items[size_t(review.item)] >= 0)
                part.reviews.push_back({items[size_t(review.item)], review.at, review.right});
        }
        const Sample sample{&part, prepare(part),
                            static_cast<double>(part.reviews.size()) / static_cast<double>(data.reviews.size())};
        const Vertex rough = search(sample, start, 0.5, 0.05, kMaxEvaluations);
        found = search(all, rough.x, 0.05, kTolerance, kRefineEvaluations);
    } else {
        found = search(all, start, 0.5, kTolerance, kMaxEvaluations);
    }
    Point y;
    for (size_t i = 0; i < kDimensions; ++i)
        y[i] = std::clamp(found.x[i], dimensions[i].low, dimensions[i].high);
    best.stabilityScale = std::exp(y[0]);
    best.w[20] = std::exp(y[1]);
    best.w[0] = std::exp(y[2]);
    best.w[2] = std::exp(y[3]);
    best.w[8] = y[4];
    best.guess = found.g;
    best.forgottenGuess = found.forgotten;
    // The spread of w8 from the curvature of the objective there.
    constexpr double h = 0.25;
    Point up = found.x, down = found.x;
    up[4] += h;
    down[4] -= h;
    const double curvature = (objective(all, up).value - 2 * found.value + objective(all, down).value) / (h * h);
    best.growthSpread = curvature < 0 ? std::min(kGrowthSigma, 1 / std::sqrt(-curvature)) : kGrowthSigma;
    return best;
}

} // namespace corvane
