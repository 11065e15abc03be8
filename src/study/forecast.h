#pragma once

#include "study/questionstates.h"
#include "study/timeline.h"

#include <QDate>

#include <optional>
#include <vector>

namespace corvane {

class PoolStructure;

// One answer the engine plans to ask.
struct PlannedReview
{
    int question = -1;
    qint64 at = 0;
};

// The study of the days after today to an element's exam, as the engine would lead it from what
// the student knew at the start of today: made once a day from the log, so that today's answers
// move the chance only by what they teach, not by a new plan.
struct StudyPlan
{
    struct Run
    {
        double perDay = 0;
        double weight = 0;
        std::vector<PlannedReview> reviews; // by question, then time
    };
    qint64 day = 0;      // the local day it was made on
    qint64 dayBegin = 0; // its first moment
    qint64 exam = 0;
    StudyPace pace;
    // At paces spread as the student's own days spread, weighed: a chance that sits on the edge
    // of covering the pool moves smoothly with the pace instead of jumping.
    std::vector<Run> runs;
    // The memory at the start of today.
    std::vector<QuestionMemory> start;
};

// The chance of passing on the exam's day if the student goes on at their pace.
struct PaceChance
{
    int pace = 0; // answers a day, rounded, at least 1
    double chance = 0;
    // The chance at each pace of the plan's spread, slowest first.
    std::vector<std::pair<double, double>> atPaces;
    bool firstDay = false;  // the pace is today's answers so far
    bool examToday = false; // no day left to study: what is known now
    std::optional<double> honours; // the chance of the honours mark, where the exam has one
};

// The plan of the day of `present` for the element. Nothing without an exam date that applies,
// without a pace (study answers before today, or today on the first day of study), or when the
// element's questions and the days to its exam are too many to run through at once.
std::optional<StudyPlan> PlanStudy(const PoolStructure &pool, const QuestionStates &states,
                                   const AnswerTimeline &timeline, int element, qint64 present);
// The plan's chance on the memory now: each question's chance on the exam's day after its planned
// reviews, each right or wrong as its chance then says (all the outcomes weighed, not one drawn).
// A question answered wrong today counts as it stood at the day's start until it is answered
// right: a miss never raises the chance, whatever a review after it may bring.
PaceChance ChanceOfPlan(const PoolStructure &pool, const QuestionStates &states, const StudyPlan &plan, int element);
// Both at once.
std::optional<PaceChance> ChanceAtPace(const PoolStructure &pool, const QuestionStates &states,
                                       const AnswerTimeline &timeline, int element, qint64 present);

// What the engine expects of the days to an element's exam at the student's pace.
struct ReadinessForecast
{
    double pace = 0;   // answers a day
    double atExam = 0; // the chance of passing on the exam's day at that pace
    // Short of 95%: the fewest answers a day that reach it, when a pass of the element's
    // questions a day or fewer does.
    std::optional<int> paceNeeded;
};

// The plan's chance and, short of 95%, the pace that reaches it. Nothing where PlanStudy() gives
// nothing, on the exam's day, or when readiness is 95% already.
std::optional<ReadinessForecast> Forecast(const PoolStructure &pool, const QuestionStates &states,
                                          const AnswerTimeline &timeline, int element, qint64 present,
                                          const StudyPlan *plan = nullptr);

} // namespace corvane
