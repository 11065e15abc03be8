#include "study/readiness.h"

#include <algorithm>
#include <cmath>

namespace corvane {

double PassProbability(const std::vector<double> &chances, int passMark)
{
    if (passMark <= 0)
        return 1.0;
    const int n = static_cast<int>(chances.size());
    if (passMark > n)
        return 0.0;
    // scores[k]: the chance of exactly k right so far; scores of passMark and more are pooled
    // in the last cell, which is all the answer needs.
    std::vector<double> scores(static_cast<size_t>(passMark) + 1, 0.0);
    scores[0] = 1.0;
    for (const double p : chances) {
        const double q = 1.0 - p;
        scores[static_cast<size_t>(passMark)] += scores[static_cast<size_t>(passMark) - 1] * p;
        for (int k = passMark - 1; k >= 1; --k)
            scores[static_cast<size_t>(k)] = scores[static_cast<size_t>(k)] * q
                                             + scores[static_cast<size_t>(k) - 1] * p;
        scores[0] *= q;
    }
    return std::clamp(scores[static_cast<size_t>(passMark)], 0.0, 1.0);
}

int ReadinessPercent(double probability)
{
    const double percent = std::floor(probability * 100.0 + 1e-9 * 100.0);
    return static_cast<int>(std::clamp(percent, 0.0, 100.0));
}

} // namespace corvane
