#pragma once

// The study engine as the windows use it: how ready the student is for each element's exam, the
// exam dates, the question to answer next and the answers of the Learn window. Everything here
// works on the trainer's StudySession (study/studysession.h), which owns the pool and the model;
// the model itself (study/studymodel.h) holds the memory of every question (study/memory.h).

#include <QDate>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace corvane {

// An exam is taken on the student's local day of its date (the machine's time zone, as the
// timeline counts days), at noon; a stored date applies through the whole of that day, and on it
// after noon the exam is now.
qint64 ExamMoment(const QDate &date);
// The moment the local day after the exam's begins.
qint64 ExamDayEnd(const QDate &date);
bool ExamDateApplies(const QDate &date, qint64 now);

// How ready the student is for one element's exam.
struct ElementReadiness
{
    QString letter;
    QString name; // "Technician"; empty: as the US rules name the letter
    QDate examDate;       // the date the chance is for; invalid: an exam taken now
    double probability = 0; // the chance of passing, 0 to 1
    int percent = 0;      // rounded down
    // The right answers expected on an exam drawn now, out of examSize, passMark needed.
    double expectedScore = 0;
    int examSize = 0;
    int passMark = 0;
    int honoursMark = 0;                      // 0: the exam has none
    std::optional<double> honoursProbability; // as `probability`, for the honours mark
    std::optional<double> honoursAtPace;      // as `chanceAtPace`, for the honours mark
    // The chance of passing on the exam's day at the student's pace (`pace` answers a day), where
    // the engine has one (study/forecast.h, ChanceAtPace); not the readiness.
    std::optional<double> chanceAtPace;
    int pace = 0;
    // The chance at the paces around it, slowest first: where it sits on an edge (the pool just
    // out of reach at the pace), what a few more answers a day would bring.
    std::vector<std::pair<double, double>> atPaces;
    bool firstDay = false;  // the pace is today's answers so far
    bool examToday = false; // the exam is today: the chance is what is known now
    // The plan of the days to the exam: study answers today (practice exams apart), questions
    // not yet seen of those that can be asked, missed questions, whole local days to the exam.
    int studiedToday = 0;
    int unseen = 0;
    int questions = 0;
    int missed = 0;
    int daysLeft = 0;
    // Which estimate of the student's memory the figures come from: it changes when the memory's
    // parameters are fitted again to the answers, or the log is read again.
    quint64 estimate = 0;
};

// The outcome of one answer in the Learn window.
struct LearnAnswer
{
    bool right = false;
    int rightChoice = 0;           // 1-4
    std::optional<QString> message; // for the student, when the pool could not store the row
};

// The members the windows call, declared on StudySession:
//
//   QDate examDate(const QString &letter);
//       the date stored in the pool for the element, or an invalid date when none is
//   void setExamDate(const QString &letter, const QDate &date);
//       stores the date at once (an invalid date clears it); a RuntimeError when the pool cannot
//       store it; the model's readiness and history follow
//   ElementReadiness readiness(int element);
//       now, by the session's clock, for the element's exam date while it applies, else for an exam
//       now; with the expected score now and the chance at the student's pace
//   std::optional<int> nextQuestion(int element, int avoid = -1);
//       the question (index into model().questions()) whose answer now raises the chance of
//       passing the most; never `avoid` unless it is the only one that can be asked, never one
//       whose answer field is not 1-4; nothing when no question of the element can be asked;
//       noted as asked, for the mixing of groups
//   std::optional<int> nextMissed(int element, int avoid = -1);
//       the same among the element's missed questions; nothing when it has none
//   int answeredToday();
//       progress rows of any mode since local midnight, this session's unsaved ones included
//   LearnAnswer recordLearn(int question, int choice);
//       judges the choice (1-4) and appends a row of mode learn at the session's time
//
// The element index is the model's: model().elements(), in the order T, G, E, then the rest;
// model().elementIndex(letter) finds one, model().elementOf(question) gives a question's.

} // namespace corvane
