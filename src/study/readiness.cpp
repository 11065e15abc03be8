#include "study/readiness.h"

#include "core/vectorunit.h"
#include "study/questionstates.h"
#include "study/poolstructure.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Adds one trial of chance p to the distribution of successes `below` (exact counts 0 to its size
// less one; higher counts are dropped).
void addTrial(std::vector<double> &below, double p)
{
    const double q = 1.0 - p;
    for (size_t k = below.size() - 1; k >= 1; --k)
        below[k] = below[k] * q + below[k - 1] * p;
    below[0] *= q;
}

} // namespace

double PassProbability(const std::vector<double> &chances, int passMark)
{
    if (passMark <= 0)
        return 1.0;
    const int n = static_cast<int>(chances.size());
    if (passMark > n)
        return 0.0;
    // scores[k]: the chance of exactly k right so far, below the pass mark; a pass is pooled apart,
    // which is all the answer needs.
    std::vector<double> scores(static_cast<size_t>(passMark), 0.0);
    scores[0] = 1.0;
    double pass = 0;
    for (const double p : chances) {
        pass += scores.back() * p;
        addTrial(scores, p);
    }
    return std::clamp(pass, 0.0, 1.0);
}

std::vector<double> WorthOfTrials(const std::vector<double> &chances, int passMark)
{
    const size_t n = chances.size();
    std::vector<double> worth(n, 0.0);
    if (passMark < 1 || static_cast<size_t>(passMark) > n)
        return worth;
    const size_t m = static_cast<size_t>(passMark);
    // prefix[i]: the distribution of right answers among trials before i, suffix[i] among those
    // from i on, both below the pass mark (only the exact count m - 1 is wanted).
    std::vector<std::vector<double>> prefix(n + 1, std::vector<double>(m, 0.0));
    std::vector<std::vector<double>> suffix(n + 1, std::vector<double>(m, 0.0));
    prefix[0][0] = 1.0;
    for (size_t i = 0; i < n; ++i) {
        prefix[i + 1] = prefix[i];
        addTrial(prefix[i + 1], chances[i]);
    }
    suffix[n][0] = 1.0;
    for (size_t i = n; i-- > 0;) {
        suffix[i] = suffix[i + 1];
        addTrial(suffix[i], chances[i]);
    }
    for (size_t i = 0; i < n; ++i) {
        double exact = 0;
        for (size_t k = 0; k < m; ++k)
            exact += prefix[i][k] * suffix[i + 1][m - 1 - k];
        worth[i] = exact;
    }
    return worth;
}

int ReadinessPercent(double probability)
{
    const double percent = std::floor(probability * 100.0 + 1e-9 * 100.0);
    return static_cast<int>(std::clamp(percent, 0.0, 100.0));
}

double PassOverGrowth(const std::array<std::vector<double>, 3> &chances, size_t variants, int passMark)
{
    if (variants == 1)
        return PassProbability(chances[0], passMark);
    std::array<double, 3> passes{};
    for (size_t v = 0; v < variants; ++v)
        passes[v] = PassProbability(chances[v], passMark);
    return std::clamp(OverGrowth(passes), 0.0, 1.0);
}

double ElementPassChance(const PoolStructure &pool, const QuestionStates &states,
                         const std::vector<QuestionMemory> &memories, int element, qint64 target, int mark)
{
    ClearUpperVectorHalves();
    const StudyElement &e = pool.elements().at(size_t(element));
    const size_t variants = states.variants();
    // Every setting in one pass over the questions: the chart of a large pool does this for each
    // day it shows, and the questions are read once instead of three times.
    std::array<std::vector<double>, 3> chances;
    for (size_t v = 0; v < variants; ++v)
        chances[v].resize(e.groups.size());
    for (size_t i = 0; i < e.groups.size(); ++i) {
        const StudyGroup &group = pool.groups()[size_t(e.groups[i])];
        std::array<double, 3> sums{};
        for (const int q : group.questions) {
            const QuestionMemory &memory = memories[size_t(q)];
            const double main = states.chance(memory, target);
            sums[0] += main;
            for (size_t v = 1; v < variants; ++v) {
                const MemoryState &state = memory.spread[v - 1];
                // The settings differ only in the growth of stability: the same state, the same chance.
                const bool same = state.stability == memory.memory.stability && state.last == memory.memory.last
                                  && state.reviews == memory.memory.reviews;
                sums[v] += same ? main : states.chance(memory, target, static_cast<int>(v) - 1);
            }
        }
        for (size_t v = 0; v < variants; ++v)
            chances[v][i] = sums[v] / static_cast<double>(group.questions.size());
    }
    return PassOverGrowth(chances, variants, mark > 0 ? mark : e.passMark);
}

} // namespace corvane
