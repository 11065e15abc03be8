#pragma once

#include <vector>

namespace corvane {

// The chance of at least `passMark` successes among independent trials with the given chances
// (Poisson-binomial), computed exactly by dynamic programming over the trials.
double PassProbability(const std::vector<double> &chances, int passMark);

// A chance as a whole percent rounded down, after a tolerance of 1e-9 so that 0.57 is 57:
// 100 only when a pass is certain.
int ReadinessPercent(double probability);

} // namespace corvane
