#pragma once

// The fit of the memory's parameters (study/memory.h) to a student's own log, with the priors
// that keep a short log near the defaults.

#include "study/memory.h"

#include <array>
#include <vector>

namespace corvane {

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

// The fit and the doubt the log leaves about it: the best parameters, and two settings either
// side along the direction of the posterior that moves the predicted chance most, sqrt(3)
// spreads away (the points of a three-point Gauss-Hermite rule, weighed by kGrowthWeights).
struct MemoryPosterior
{
    MemoryParameters best;
    std::array<MemoryParameters, 2> spread;
    bool uncertain = false; // false: the spread settings are the best one
};

// Fits g, the stability scale, the decay, the first stabilities after a wrong and a right answer
// (w0, w2) and the growth of stability after a right answer (w8 to w10) to the reviews: the
// chances predicted before each review (g at first sight) as likely as they can be given its
// outcome, with priors that keep a short log's predictions near the defaults'. The spread comes
// from a Laplace approximation of the posterior. Deterministic; PriorPosterior() for no reviews.
MemoryPosterior FitMemoryPosterior(const FitData &data);
// The best parameters of FitMemoryPosterior().
MemoryParameters FitMemory(const FitData &data);
// Before any log: the defaults, with the prior's doubt about the growth after a right answer.
MemoryPosterior PriorPosterior();

} // namespace corvane
