#pragma once

#include <QDate>

#include <optional>

namespace corvane {

class AnswerTimeline;
class QuestionStates;
class PoolStructure;

// What the engine expects of the days to an element's exam if the student goes on at the pace of
// the latest week with answers, answering its choices.
struct ReadinessForecast
{
    double pace = 0;              // answers a day
    std::optional<QDate> reached; // the local day after whose answers readiness reaches 95%
    double atExam = 0;            // readiness after the last answers before the exam
    // Short of 95%: the fewest answers a day that reach it before the exam, when a pass of the
    // element's questions a day or fewer does.
    std::optional<int> paceNeeded;
};

// The engine run ahead on a copy of the memory: a session a day at the time of day of `present`
// until the exam, each answer right as often as its chance says (spread evenly, not drawn at
// random); short of 95%, again at more answers a day to find the pace that reaches it.
// Nothing without an exam date that applies, without answers in the week before today, when
// readiness is 95% already, or when the element's questions and the days to its exam are too
// many to run through at once.
std::optional<ReadinessForecast> Forecast(const PoolStructure &pool, const QuestionStates &states,
                                          const AnswerTimeline &timeline, int element, qint64 present);

// The chance of passing on the exam's day if the student goes on at their pace to it.
struct PaceChance
{
    int pace = 0; // answers a day: the latest week's with answers, rounded, at least 1
    double chance = 0;
};

// The engine run ahead as Forecast() runs it, to the exam's day whatever it reaches on the way,
// at the pace of the latest week with answers before today, or on the first day of study at
// today's answers so far. Nothing without an exam date that applies, without answers in the
// latest week (today's included), or when the element's questions and the days to its exam are
// too many to run through at once. A day without answers leaves the pace as it was and the
// memory older: it never raises the chance.
std::optional<PaceChance> ChanceAtPace(const PoolStructure &pool, const QuestionStates &states,
                                       const AnswerTimeline &timeline, int element, qint64 present);

} // namespace corvane
