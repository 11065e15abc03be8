#pragma once

#include <QtGlobal>

#include <array>
#include <vector>

namespace corvane {

class QuestionStates;
class PoolStructure;
struct QuestionMemory;

// The chance of at least `passMark` successes among independent trials with the given chances
// (Poisson-binomial), computed exactly by dynamic programming over the trials.
double PassProbability(const std::vector<double> &chances, int passMark);

// For each trial, how much a rise of its chance raises PassProbability(): the chance that the
// other trials give exactly passMark - 1, since the pass chance is linear in each trial's chance.
std::vector<double> WorthOfTrials(const std::vector<double> &chances, int passMark);

// A chance as a whole percent rounded down, after a tolerance of 1e-9 so that 0.57 is 57:
// 100 only when a pass is certain.
int ReadinessPercent(double probability);

// The pass chance weighed over the settings of the growth of stability: `chances[v]` the groups'
// chances under setting v, of `variants` (1 or 3, QuestionStates::variants()).
double PassOverGrowth(const std::array<std::vector<double>, 3> &chances, size_t variants, int passMark);

// The chance of passing an exam of the element at `target`, one question drawn per group, each
// question's chance of a right answer following its memory in `memories` (the states' own or a
// copy run ahead), weighed over the settings of the growth of stability the fit leaves open.
// `mark`: the right answers needed; 0 for the element's pass mark (its honours mark is a second
// mark on the same distribution).
double ElementPassChance(const PoolStructure &pool, const QuestionStates &states,
                         const std::vector<QuestionMemory> &memories, int element, qint64 target, int mark = 0);

} // namespace corvane
