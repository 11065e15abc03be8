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
Candidates FindCandidates(const PoolStructure &pool, const QuestionStates &states,
                          const std::vector<QuestionMemory> &memories, int element, int avoid, qint64 present,
                          std::optional<double> budget);
// The element's missed questions (their latest review wrong) as candidates, by their expected
// gain as a review whatever rule applies to the rest, never `avoid` while another is left.
Candidates FindMissed(const PoolStructure &pool, const QuestionStates &states, int element, int avoid, qint64 present);
// The pick among them: the question whose answer now is expected to raise the chance of passing
// the most, as the rule in force orders them; `avoid` when it is the only one.
std::optional<int> Choose(const Candidates &candidates);
// The candidate that the i-th of n answers in a row goes to, as Choose() would pick each in turn.
size_t PickInTurn(const Candidates &candidates, size_t i);

} // namespace corvane
