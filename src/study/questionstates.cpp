/*
 * Keeps, for each pool question, a memory state under the fitted parameters and two spread
 * variants, plus a record of its latest and reviewed answers. For each group it keeps the number
 * of questions known. AnswerEvents arrive in log order: takeAll() replays them all, take() adds a
 * new one, and insertedAt() adds one placed inside the log. Events before m_windowStart are told
 * with the default reviewer, and those from it on with the fitted ones. A fit is prepareFit(),
 * then fitOf(), then installFit(); fit() runs all three in turn.
 */
#include "study/questionstates.h"

#include "core/vectorunit.h"
#include "study/memoryfit.h"
#include "study/poolstructure.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// The reviews a fit learns from, the latest ones, and how many new ones call for another fit.
constexpr size_t kFitReviews = 20000;
constexpr int kReviewsPerFit = 100;

int ratingOf(bool right)
{
    return right ? kRight : kWrong;
}

} // namespace

// A weighted sum of the three values by kGrowthWeights, in order; nothing normalises it here.
double OverGrowth(const std::array<double, 3> &values)
{
    double mixed = 0;
    for (size_t v = 0; v < values.size(); ++v)
        mixed += kGrowthWeights[v] * values[v];
    return mixed;
}

QuestionStates::QuestionStates(const PoolStructure &pool)
    : m_memories(pool.questions().size())
    , m_records(pool.questions().size())
    , m_groupKnown(pool.groups().size(), 0)
{
    // m_groupOf copies each question's group, so setKnown() needs no pool.
    m_groupOf.reserve(pool.questions().size());
    for (const StudyQuestion &question : pool.questions())
        m_groupOf.push_back(question.group);
    setParameters(MemoryParameters::defaults());
}

void QuestionStates::setParameters(const MemoryParameters &parameters)
{
    m_parameters = parameters;
    m_reviewers[0] = Reviewer(parameters);
    // Each further reviewer differs only in w[8], moved by the square root of 3 times
    // growthSpread: down for reviewer 1, up for the rest. For growthSpread 0.1 that is w[8] minus
    // and plus about 0.173.
    for (size_t v = 1; v < m_reviewers.size(); ++v) {
        MemoryParameters spread = parameters;
        spread.w[8] += (v == 1 ? -1 : 1) * std::sqrt(3.0) * parameters.growthSpread;
        m_reviewers[v] = Reviewer(spread);
    }
}

double QuestionStates::chance(const QuestionMemory &memory, qint64 at, int variant) const
{
    // A negative variant reads the main memory; variant k reads spread[k] through reviewer k + 1.
    if (variant < 0)
        return m_reviewers[0].chance(memory.memory, at);
    return m_reviewers[size_t(variant) + 1].chance(memory.spread[size_t(variant)], at);
}

void QuestionStates::review(QuestionMemory &memory, qint64 at, bool right) const
{
    const int rating = ratingOf(right);
    // Every state takes the same rating, so the variants differ only through their reviewers'
    // w[8].
    memory.memory = m_reviewers[0](memory.memory, at, rating);
    for (size_t v = 0; v < memory.spread.size(); ++v)
        memory.spread[v] = m_reviewers[v + 1](memory.spread[v], at, rating);
}

void QuestionStates::clear()
{
    // Parameters, window, prefix cache and counters are kept.
    for (QuestionRecord &record : m_records)
        record = QuestionRecord();
    for (QuestionMemory &memory : m_memories)
        memory = QuestionMemory();
    std::fill(m_groupKnown.begin(), m_groupKnown.end(), 0);
}

void QuestionStates::setKnown(int question, bool known)
{
    QuestionRecord &record = m_records[size_t(question)];
    // Moving the count only on a real change keeps each group's count equal to its known
    // questions; questions in no group are not counted.
    if (record.known == known)
        return;
    record.known = known;
    const int group = m_groupOf[size_t(question)];
    if (group >= 0)
        m_groupKnown[size_t(group)] += known ? 1 : -1;
}

void QuestionStates::noteLatest(int question, const AnswerEvent &event)
{
    // "Known" follows the latest answer, whatever its order in the log.
    QuestionRecord &record = m_records[size_t(question)];
    // Because the test is >=, the later-taken of two answers at the same second wins. An answer
    // that is not current makes the question unknown even when it is right.
    if (!record.answered || event.at >= record.latestAt) {
        record.latestAt = event.at;
        record.answered = true;
        setKnown(question, event.right && event.current);
    }
}

void QuestionStates::noteReview(int question, const AnswerEvent &event)
{
    QuestionRecord &record = m_records[size_t(question)];
    // missed follows the latest current answer, while wrong counts every current wrong answer in
    // any order.
    if (event.current && (!record.reviewed || event.at >= record.reviewedAt)) {
        record.reviewed = true;
        record.reviewedAt = event.at;
        record.missed = !event.right;
    }
    if (event.current && !event.right)
        ++record.wrong;
}

void QuestionStates::take(const AnswerEvent &event, bool prefix, bool replayed)
{
    if (event.question < 0)
        return;
    noteLatest(event.question, event);
    if (!event.current)
        return;
    noteReview(event.question, event);
    QuestionMemory &memory = m_memories[size_t(event.question)];
    // Before the window the default reviewer applies and the variants copy the main state; the
    // spread only opens from the window on.
    if (prefix) {
        memory.memory = m_defaultReviewer(memory.memory, event.at, ratingOf(event.right));
        memory.spread = {memory.memory, memory.memory};
    } else {
        review(memory, event.at, event.right);
    }
    // Replayed answers were counted when first taken.
    if (!replayed) {
        ++m_reviewsSinceFit;
        ++m_reviewsTaken;
    }
}

void QuestionStates::takeAll(const std::vector<AnswerEvent> &events)
{
    ClearUpperVectorHalves();
    clear();
    // The memory before the fitted reviews is known already: only the times and counts.
    const bool known = m_prefixEnd == m_windowStart && m_prefixStates.size() == m_memories.size();
    auto memoryFromPrefix = [this] {
        for (size_t q = 0; q < m_memories.size(); ++q) {
            m_memories[q].memory = m_prefixStates[q];
            m_memories[q].spread = {m_prefixStates[q], m_prefixStates[q]};
        }
    };
    for (size_t i = 0; i < events.size(); ++i) {
        const AnswerEvent &event = events[i];
        if (known && i == m_windowStart)
            memoryFromPrefix();
        if (known && i < m_windowStart) {
            // The memory is set at the window's start; before it only the times and counts.
            if (event.question >= 0) {
                noteLatest(event.question, event);
                noteReview(event.question, event);
            }
            continue;
        }
        take(event, i < m_windowStart, true);
    }
    // When the window is empty the loop never reaches m_windowStart, so the memory is set here.
    if (known && m_windowStart == events.size())
        memoryFromPrefix();
}

void QuestionStates::rebuild(int index, const std::vector<AnswerEvent> &events)
{
    // Tells one question's memory again from scratch; its record is left as it is.
    QuestionMemory &memory = m_memories[size_t(index)];
    memory = QuestionMemory();
    for (size_t i = 0; i < events.size(); ++i) {
        const AnswerEvent &e = events[i];
        if (e.question != index || !e.current)
            continue;
        if (i < m_windowStart) {
            memory.memory = m_defaultReviewer(memory.memory, e.at, ratingOf(e.right));
            memory.spread = {memory.memory, memory.memory};
        } else {
            review(memory, e.at, e.right);
        }
    }
}

std::vector<QuestionMemory> QuestionStates::memoriesAt(qint64 moment, const std::vector<AnswerEvent> &events) const
{
    std::vector<QuestionMemory> memories = m_memories;
    // events must be sorted by time for lower_bound. Questions with a current event at or after
    // moment are reset and told again from the earlier events only: a question answered at 100 and
    // 200 keeps just the answer at 100 for moment 150. Other questions keep their present memory.
    const auto since = std::lower_bound(events.begin(), events.end(), moment,
                                        [](const AnswerEvent &e, qint64 t) { return e.at < t; });
    std::vector<char> retold(m_memories.size(), 0);
    bool any = false;
    for (auto it = since; it != events.end(); ++it) {
        if (it->question >= 0 && it->current && !retold[size_t(it->question)]) {
            retold[size_t(it->question)] = 1;
            memories[size_t(it->question)] = QuestionMemory();
            any = true;
        }
    }
    if (!any)
        return memories;
    // As rebuild() tells one question, for all of them in one pass.
    const auto end = static_cast<size_t>(since - events.begin());
    for (size_t i = 0; i < end; ++i) {
        const AnswerEvent &e = events[i];
        if (e.question < 0 || !e.current || !retold[size_t(e.question)])
            continue;
        QuestionMemory &memory = memories[size_t(e.question)];
        if (i < m_windowStart) {
            memory.memory = m_defaultReviewer(memory.memory, e.at, ratingOf(e.right));
            memory.spread = {memory.memory, memory.memory};
        } else {
            review(memory, e.at, e.right);
        }
    }
    return memories;
}

void QuestionStates::insertedAt(size_t position, const std::vector<AnswerEvent> &events)
{
    const AnswerEvent &event = events[position];
    // The window's start moves with an event inserted before it, so it stays on the same event.
    if (position < m_windowStart)
        ++m_windowStart;
    if (position < m_prefixEnd)
        m_prefixEnd = 0; // read again at the next fit
    if (event.question < 0)
        return;
    noteLatest(event.question, event);
    if (event.current) {
        noteReview(event.question, event);
        // The new answer may come before others of its question, so its whole memory is told
        // again.
        rebuild(event.question, events);
        ++m_reviewsSinceFit;
        ++m_reviewsTaken;
    }
}

bool QuestionStates::refitDue() const
{
    // Never before the first installed fit; after one, once 100 reviews have been taken since.
    return m_fitted && m_reviewsSinceFit >= kReviewsPerFit;
}

void QuestionStates::fit(const std::vector<AnswerEvent> &events)
{
    const FitJob job = prepareFit(events);
    installFit(job, fitOf(job.data));
}

MemoryParameters QuestionStates::fitOf(const FitData &data)
{
    return FitMemory(data);
}

FitJob QuestionStates::prepareFit(const std::vector<AnswerEvent> &events)
{
    ClearUpperVectorHalves();
    // The latest reviews, each question starting from its memory before them, which follows the
    // default parameters: a long log is read again only from where it was read last.
    size_t reviews = 0;
    size_t start = events.size();
    // Walks back until 20000 current reviews are counted. start is the index of the oldest of
    // them, or 0 for a shorter log: with 25000 reviews, it is that of the 5001st.
    while (start > 0 && reviews < kFitReviews) {
        --start;
        const AnswerEvent &event = events[start];
        if (event.question >= 0 && event.current)
            ++reviews;
    }
    // The cache is rebuilt when the window moved back before its end or the question count
    // changed; otherwise only the events since its end are added.
    if (m_prefixEnd > start || m_prefixStates.size() != m_memories.size()) {
        m_prefixStates.assign(m_memories.size(), MemoryState());
        m_prefixEnd = 0;
    }
    for (size_t i = m_prefixEnd; i < start; ++i) {
        const AnswerEvent &event = events[i];
        if (event.question >= 0 && event.current) {
            MemoryState &state = m_prefixStates[size_t(event.question)];
            state = m_defaultReviewer(state, event.at, ratingOf(event.right));
        }
    }
    m_prefixEnd = start;
    FitJob job;
    job.windowStart = start;
    job.reviewsTaken = m_reviewsTaken;
    FitData &data = job.data;
    data.reviews.reserve(reviews);
    // Questions are numbered densely in order of first review in the window, and before holds each
    // one's cached default state.
    std::vector<int> items(m_memories.size(), -1);
    for (size_t i = start; i < events.size(); ++i) {
        const AnswerEvent &event = events[i];
        if (event.question < 0 || !event.current)
            continue;
        int &item = items[size_t(event.question)];
        if (item < 0) {
            item = static_cast<int>(data.before.size());
            data.before.push_back(m_prefixStates[size_t(event.question)]);
        }
        data.reviews.push_back({item, event.at, event.right});
    }
    return job;
}

void QuestionStates::installFit(const FitJob &job, const MemoryParameters &parameters)
{
    // Memories already held keep the old parameters until they are told again.
    m_windowStart = job.windowStart;
    setParameters(parameters);
    // Reviews taken in while the fit ran count towards the next.
    m_reviewsSinceFit = static_cast<int>(m_reviewsTaken - job.reviewsTaken);
    m_fitted = true;
}

} // namespace corvane
