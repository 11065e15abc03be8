#pragma once

#include <QtGlobal>

#include <optional>
#include <utility>
#include <vector>

namespace corvane {

class QuestionStates;
class PoolStructure;
struct QuestionMemory;

// The questions an answer at `present` could go to, with their expected gains, and how the engine
// picks among them.
struct Candidates
{
    std::vector<std::pair<double, int>> gains; // (gain, question), highest first, else pool order
    bool leastFirst = false; // every unseen question gets an answer: the least valuable first
    size_t ration = 0;       // the answers left go to this many of the best, the most valuable last
    std::optional<int> avoided;
};

// Without an exam date the next question is chosen for an exam this far ahead: for an exam now
// every answer would make its question certain, right or wrong.
inline constexpr qint64 kLookAhead = 7 * 86400;

// The candidates of the element among `memories` (the states' own or a copy run ahead), never
// `avoid`; `budget`: the answers the student is likely to give before the exam, when known.
// `coverFirst` false: every question by its expected gain, even while some are not yet seen.
Candidates FindCandidates(const PoolStructure &pool, const QuestionStates &states,
                          const std::vector<QuestionMemory> &memories, int element, int avoid, qint64 present,
                          std::optional<double> budget, bool coverFirst = true);
// The element's missed questions (their latest review wrong) as candidates, by their expected
// gain as a review whatever rule applies to the rest, never `avoid` while another is left.
Candidates FindMissed(const PoolStructure &pool, const QuestionStates &states, int element, int avoid, qint64 present);
// The pick among them: the question whose answer now is expected to raise the chance of passing
// the most, as the rule in force orders them; `avoid` when it is the only one.
std::optional<int> Choose(const Candidates &candidates);
// The candidate that the i-th of n answers in a row goes to, as Choose() would pick each in turn.
size_t PickInTurn(const Candidates &candidates, size_t i);

// How many questions of one subelement (the topic a student sees, "T5") may be asked in a row.
inline constexpr size_t kRunOfOneGroup = 3;
// Choose() for a student who was lately asked `recent` of the element (latest last): after
// kRunOfOneGroup questions of one subelement, the next the rule would ask of another subelement;
// among questions of equal gain, the group asked longest ago (one not among `recent` first), and
// in it the first in pool order, so that ties never count down through one group.
// The subelement (its first group's index stands for it) of the latest kRunOfOneGroup questions
// of `recent` when they share one, else -1.
int RunGroup(const PoolStructure &pool, const std::vector<int> &recent);
// The subelement of a question as RunGroup() names it (in an element of one subelement, its
// group); -1 for a question in no group.
int PartOf(const PoolStructure &pool, int question);
std::optional<int> ChooseMixed(const Candidates &candidates, const PoolStructure &pool, const std::vector<int> &recent);

} // namespace corvane
