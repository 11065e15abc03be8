#include "study/choice.h"

#include "study/questionstates.h"
#include "study/readiness.h"
#include "study/poolstructure.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// The answers left, per question answered wrong, below which the misses come first.
constexpr double kMissesMargin = 1.5;
constexpr qint64 kSecondsPerDayChoice = 86400;

Candidates findCandidates(const PoolStructure &pool, const QuestionStates &states,
                          const std::vector<QuestionMemory> &memories, int element, int avoid, qint64 present,
                          std::optional<double> budget, bool missedOnly, bool coverFirst = true)
{
    Candidates result;
    const StudyElement &e = pool.elements()[size_t(element)];
    const std::optional<qint64> exam = pool.examMoment(element, present);
    const qint64 target = exam.value_or(present + kLookAhead);
    const std::vector<StudyQuestion> &questions = pool.questions();
    std::vector<double> chances;
    chances.reserve(e.groups.size());
    int unseen = 0;
    for (const int g : e.groups) {
        const StudyGroup &group = pool.groups()[size_t(g)];
        double sum = 0;
        for (const int q : group.questions) {
            const QuestionMemory &memory = memories[size_t(q)];
            sum += states.chance(memory, target);
            if (memory.memory.reviews == 0 && questions[size_t(q)].askable() && q != avoid)
                ++unseen;
        }
        chances.push_back(sum / static_cast<double>(group.questions.size()));
    }
    const std::vector<double> worth = WorthOfTrials(chances, e.passMark);
    // With an exam date the answers left before it decide. When they reach every question not yet
    // seen, every one is seen first, the least valuable first: what is seen last is remembered best
    // on the day. When they do not, the expected gain chooses which questions those answers go to,
    // and of those the most valuable come last. Before the student's pace is known, the expected
    // gain alone orders the questions not yet seen.
    if (!exam || missedOnly)
        budget.reset();
    const bool cover = coverFirst && !missedOnly && exam && unseen > 0 && (!budget || *budget >= unseen);
    // Once every question is seen, a question missed once and not asked since comes first from the
    // day after its miss, or as soon as the answers left come down to about such misses: every
    // miss is asked again before the exam. One missed again has come back once; the expected gain
    // spaces it. Only for the student's own memory: a run ahead has misses of its own that the
    // records do not know.
    const auto firstMiss = [&](int q) { return states.record(q).missed && states.record(q).wrong == 1; };
    int misses = 0;
    const bool ownMemory = !missedOnly && exam && budget && unseen == 0 && &memories == &states.memories();
    if (ownMemory) {
        for (const int g : e.groups) {
            for (const int q : pool.groups()[size_t(g)].questions)
                misses += questions[size_t(q)].askable() && q != avoid && firstMiss(q) ? 1 : 0;
        }
    }
    const bool answersShort = misses > 0 && *budget <= kMissesMargin * misses + 1;
    const auto due = [&](int q) {
        return ownMemory && firstMiss(q) && (answersShort || states.record(q).reviewedAt <= present - kSecondsPerDayChoice);
    };
    result.leastFirst = cover && budget;
    // the answers of a rationed budget, at least one
    result.ration = exam && budget && *budget < unseen ? static_cast<size_t>(std::max(1.0, *budget)) : 0;
    const Reviewer &reviewer = states.reviewer();
    for (size_t i = 0; i < e.groups.size(); ++i) {
        const StudyGroup &group = pool.groups()[size_t(e.groups[i])];
        // Where the pass is all but certain or out of reach every worth is nearly nil; a little
        // for each keeps the choice going by what an answer adds.
        const double groupWorth = (worth[i] + 1e-12) / static_cast<double>(group.questions.size());
        for (const int q : group.questions) {
            if (!questions[size_t(q)].askable() || (missedOnly && !states.record(q).missed))
                continue;
            if (q == avoid) {
                result.avoided = q;
                continue;
            }
            const QuestionMemory &memory = memories[size_t(q)];
            if (cover && memory.memory.reviews > 0)
                continue;
            const double nowChance = states.chance(memory, present);
            const double before = states.chance(memory, target);
            const double expected = nowChance * reviewer.chance(reviewer(memory.memory, present, kRight), target)
                                    + (1 - nowChance) * reviewer.chance(reviewer(memory.memory, present, kWrong), target)
                                    - before;
            // Misses that are due go before every other question (gains are far below 1), the
            // others after them, so that the mixing can still go round a run of one subelement.
            result.gains.emplace_back((due(q) ? 1.0 : 0.0) + groupWorth * expected, q);
        }
    }
    // Highest gain first; equal gains keep pool order.
    std::stable_sort(result.gains.begin(), result.gains.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    return result;
}

} // namespace

Candidates FindCandidates(const PoolStructure &pool, const QuestionStates &states,
                          const std::vector<QuestionMemory> &memories, int element, int avoid, qint64 present,
                          std::optional<double> budget, bool coverFirst)
{
    return findCandidates(pool, states, memories, element, avoid, present, budget, false, coverFirst);
}

Candidates FindMissed(const PoolStructure &pool, const QuestionStates &states, int element, int avoid, qint64 present)
{
    return findCandidates(pool, states, states.memories(), element, avoid, present, std::nullopt, true);
}

std::optional<int> Choose(const Candidates &candidates)
{
    const auto &gains = candidates.gains;
    if (gains.empty())
        return candidates.avoided;
    if (candidates.leastFirst) {
        // the first in pool order of the least valuable
        auto least = gains.end() - 1;
        while (least != gains.begin() && (least - 1)->first == gains.back().first)
            --least;
        return least->second;
    }
    if (candidates.ration > 0)
        return gains[std::min(candidates.ration, gains.size()) - 1].second;
    return gains.front().second;
}

size_t PickInTurn(const Candidates &candidates, size_t i)
{
    const size_t rationed = std::min(candidates.ration, candidates.gains.size());
    if (candidates.leastFirst)
        return candidates.gains.size() - 1 - i;
    if (i < rationed)
        return rationed - 1 - i;
    return i;
}

int PartOf(const PoolStructure &pool, int question)
{
    const int g = pool.questions()[size_t(question)].group;
    if (g < 0)
        return -1;
    const StudyGroup &group = pool.groups()[size_t(g)];
    if (group.element < 0 || group.part < 0)
        return g;
    const std::vector<StudySubelement> &parts = pool.elements()[size_t(group.element)].subelements;
    // An element of one subelement mixes its groups instead.
    return parts.size() < 2 ? g : parts[size_t(group.part)].groups.front();
}

namespace {

template <typename Of>
int runOf(const std::vector<int> &recent, Of of)
{
    if (recent.size() < kRunOfOneGroup)
        return -1;
    const int shared = of(recent.back());
    for (size_t i = recent.size() - kRunOfOneGroup; i < recent.size(); ++i) {
        if (of(recent[i]) != shared)
            return -1;
    }
    return shared;
}

} // namespace

int RunGroup(const PoolStructure &pool, const std::vector<int> &recent)
{
    return runOf(recent, [&](int q) { return PartOf(pool, q); });
}

std::optional<int> ChooseMixed(const Candidates &candidates, const PoolStructure &pool, const std::vector<int> &recent)
{
    const auto &gains = candidates.gains;
    if (gains.empty())
        return candidates.avoided;
    const std::vector<StudyQuestion> &questions = pool.questions();
    const auto groupOf = [&](int q) { return questions[size_t(q)].group; };
    const auto partOf = [&](int q) { return PartOf(pool, q); };
    // After a run of one subelement another; where only that one has questions left, at least
    // another group.
    const int runPart = RunGroup(pool, recent);
    const int runGroup = runOf(recent, groupOf);
    const bool otherPart =
        runPart >= 0 && std::any_of(gains.begin(), gains.end(), [&](const auto &g) { return partOf(g.second) != runPart; });
    const auto blocked = [&](int q) {
        return otherPart ? partOf(q) == runPart : runGroup >= 0 && groupOf(q) == runGroup;
    };
    // The rule's pick, or its next that ends the run.
    size_t picked = PickInTurn(candidates, 0);
    if (candidates.leastFirst) {
        const std::optional<int> least = Choose(candidates);
        for (size_t i = 0; i < gains.size(); ++i) {
            if (gains[i].second == *least)
                picked = i;
        }
    }
    if (blocked(gains[picked].second)) {
        for (size_t i = 0; i < gains.size(); ++i) {
            const size_t at = PickInTurn(candidates, i);
            if (at < gains.size() && !blocked(gains[at].second)) {
                picked = at;
                break;
            }
        }
    }
    // Equal gains, as questions of one group not yet seen have: the group asked longest ago.
    const double gain = gains[picked].first;
    const auto tied = [gain](double other) {
        return std::abs(other - gain) <= 1e-9 * std::max(std::abs(other), std::abs(gain));
    };
    // The subelement asked longest ago first, then the group: ties go round the topics.
    const auto lastAskedOf = [&](auto same) {
        for (size_t i = recent.size(); i > 0; --i) {
            if (same(recent[i - 1]))
                return static_cast<int>(i);
        }
        return 0;
    };
    const auto lastAsked = [&](int q) {
        const int part = partOf(q);
        const int group = groupOf(q);
        return std::make_pair(lastAskedOf([&](int r) { return partOf(r) == part; }),
                              lastAskedOf([&](int r) { return groupOf(r) == group; }));
    };
    int best = gains[picked].second;
    std::pair<int, int> bestAsked = lastAsked(best);
    for (const auto &[other, q] : gains) {
        if (!tied(other) || (blocked(q) && !blocked(gains[picked].second)))
            continue;
        const std::pair<int, int> asked = lastAsked(q);
        if (asked < bestAsked || (asked == bestAsked && q < best)) {
            best = q;
            bestAsked = asked;
        }
    }
    return best;
}

} // namespace corvane
