#pragma once

// The fit of the memory's parameters (study/memory.h) to a student's own log, with the priors
// that keep a short log near the defaults.

#include "study/memory.h"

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

// Fits g, the stability scale, the decay, the first stabilities after a wrong and a right answer
// (w0, w2) and the growth of stability (w8) to the reviews: the chances predicted before each
// review (g at first sight) as likely as they can be given its outcome, with priors that keep a
// short log's predictions over the first week near the defaults'. Deterministic; the defaults for
// no reviews.
MemoryParameters FitMemory(const FitData &data);

} // namespace corvane
