#pragma once

#include "core/clock.h"
#include "study/forecast.h"
#include "study/history.h"
#include "study/progresslog.h"
#include "study/questionstates.h"
#include "study/poolstructure.h"
#include "study/timeline.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace corvane {

class SqliteDb;

// Where an element stands: what the progress report and window show.
struct ElementSummary
{
    struct Part
    {
        QString code;
        QString title;
        int known = 0;
        int total = 0;
    };
    QString letter;
    QString name;
    QDate examDate; // the exam the readiness is for; invalid: an exam now
    double probability = 0;
    int percent = 0;
    int known = 0;
    int questions = 0;
    int passMark = 0;
    int honoursMark = 0;                      // 0: the exam has none
    std::optional<double> honoursProbability; // what is known now, for the honours mark
    int groups = 0;
    std::vector<Part> parts;
    // The headline: the chance of passing on the exam's day at the student's pace (ChanceAtPace);
    // `probability` is then what is known now, "if you stopped today".
    std::optional<PaceChance> atPace;
};

// The right answers expected on an exam of an element drawn at some moment: per group the mean
// chance of its questions, added up.
struct ExpectedScore
{
    double expected = 0;
    int size = 0; // questions of an exam: one a group
    int passMark = 0;
};

// Why the engine asks a question.
struct QuestionReason
{
    enum class Kind { New, ReviewWrong, ReviewRight, Missed };
    Kind kind = Kind::New;
    int unseen = 0;   // New: the element's questions not yet answered, this one among them
    int questions = 0; // New: the element's questions that can be asked
    int daysAgo = 0;  // Review: local calendar days since its latest answer
    int missedLeft = 0; // Missed: the element's missed questions besides this one
    int missed = 0;     // New: the element's missed questions, waiting
    double pace = 0;    // New: study answers a day, 0 before a day of study
    bool rationed = false; // New: the answers left before the exam do not reach every question
};

// How a model reads the log.
struct StudyModelOptions
{
    // "Now" for everything: rows later than it are left out, memory and readiness are as of it.
    // Without it, now is the clock's at every question asked, and rows more than a day ahead of
    // the clock at reading are left out.
    std::optional<qint64> at;
    Clock clock;
    bool history = true;
    // Fits the memory's parameters to the log as read; without, the defaults stay until refit().
    bool fit = true;
    // The fit due after every 100 reviews is left to the caller, to run on another thread:
    // takeRefit(), then landRefit(). Without, apply() makes it.
    bool refitApart = false;
};

// A fit handed out by StudyModel::takeRefit().
struct RefitJob
{
    FitJob job;
    quint64 generation = 0; // of the model's timeline when it was made
};

// The study engine's conductor: the pool's structure (study/poolstructure.h), the answers in time
// (study/timeline.h), the memory and knowledge of every question with the fit of the memory's
// parameters (study/questionstates.h), and from them readiness (study/readiness.h), its history
// (study/history.h), the next question (study/choice.h) and the forecast (study/forecast.h).
// It reads them, takes in each answer, moves time on, and replays the log after a refit.
//
// Readiness is the chance of passing an exam of one question drawn per group on the element's
// exam date (while it applies, else now).
class StudyModel
{
public:
    // Reads the pool, its Syllabus, its ExamDates and its progress log; `unsaved` are answers of
    // this session that the pool could not store, taken as written after the log.
    static StudyModel load(SqliteDb &db, const std::vector<ProgressRow> &unsaved = {},
                           const StudyModelOptions &options = {});
    // The same without the history, for the report, which shows only today.
    static StudyModel loadToday(SqliteDb &db, const Clock &clock = {});

    const PoolStructure &pool() const { return m_pool; }
    const QuestionStates &states() const { return m_states; }
    const AnswerTimeline &timeline() const { return m_timeline; }
    const std::vector<StudyElement> &elements() const { return m_pool.elements(); }
    const std::vector<StudyGroup> &groups() const { return m_pool.groups(); }
    const std::vector<StudyQuestion> &questions() const { return m_pool.questions(); }
    int elementIndex(const QString &letter) const { return m_pool.elementIndex(letter); }
    // The element of a question in an exam group; -1 for one in none.
    int elementOf(int question) const { return m_pool.elementOf(question); }

    // Now: the fixed moment of the options or of advanceTo(), else the clock's.
    qint64 now() const;
    // Makes `at` now for good (it never goes back): rows of the log up to it are taken in.
    void advanceTo(qint64 at);

    // The exam date of an element for this model: stored, or set here (the pool is not changed;
    // StudySession stores it). The history follows.
    void setExamDate(int element, const QDate &date);
    // The moment of the element's exam while its date applies at `now`.
    std::optional<qint64> examMoment(int element, qint64 now) const { return m_pool.examMoment(element, now); }

    // The chance of passing, now, on the exam date while it applies, else for an exam now.
    double probability(int element) const;
    double probabilityAt(int element, qint64 now) const;
    ElementSummary summary(int element) const;
    const std::vector<HistoryPoint> &history() const { return m_history.points(); }

    // Takes one answer into account just written to the log; the memory's parameters are fitted
    // again after every 100 reviews taken in.
    void apply(const ProgressRow &row);

    // The question whose answer now is expected to raise the chance of passing the element's
    // exam the most: never `avoid` unless it is the only question that can be asked, never one
    // whose answer field is not 1-4. Nothing when no question of the element can be asked.
    std::optional<int> nextQuestion(int element, int avoid = -1) const;
    // The best of the element's missed questions (their latest quiz, exam or learn answer, to
    // the question as it reads now, was wrong) by the expected gain of a review; never `avoid`
    // while another is left. Nothing when the element has none.
    // `among`: only these questions.
    std::optional<int> nextMissed(int element, int avoid = -1, const std::vector<int> *among = nullptr) const;
    int missedCount(int element) const;
    // The element's questions that can be asked and have no answer yet; `questions` takes how
    // many can be asked.
    int unseenCount(int element, int *questions = nullptr) const;
    // Notes that `question` was put to the student (what follows it may be its answer, or not):
    // the choice mixes the groups of each element's latest questions asked (study/choice.h).
    void noteAsked(int question);
    // The questions asked lately, latest last, by number: what a model read again carries over.
    QStringList askedNumbers() const;
    void restoreAsked(const QStringList &numbers);
    // Forecast() (study/forecast.h) of the element, now.
    std::optional<ReadinessForecast> forecast(int element) const;
    // ChanceAtPace() (study/forecast.h) of the element, now: the plan of the day is made once and
    // kept until the day, the exam, the pace or the memory's parameters change.
    std::optional<PaceChance> chanceAtPace(int element) const;
    const StudyPlan *plan(int element) const;
    // On an exam of the element drawn now, or at `at`.
    ExpectedScore expectedScore(int element) const { return expectedScoreAt(element, now()); }
    ExpectedScore expectedScoreAt(int element, qint64 at) const;
    // Why `question` is asked now: as the best next, or as the best of the missed questions.
    QuestionReason reasonFor(int question, bool missedFirst) const;
    // Answers of any mode from `from` to now (rows left out as too late excepted).
    int answeredSince(qint64 from) const { return m_timeline.answeredSince(from); }

    // The first question of a number, in pool order.
    std::optional<int> questionOf(const QString &number) const;
    // The next question to learn after the one of `number`: the engine's choice for its element,
    // never that question itself unless it is the only one.
    std::optional<int> nextToLearn(const QString &number) const;

    const MemoryParameters &parameters() const { return m_states.parameters(); }
    // The fits made since the model was read: a chance that moved with one moved for it.
    quint64 fits() const { return m_fits; }
    // Fits the memory's parameters to the latest 20,000 reviews and replays the log with them.
    void refit();
    // With refitApart: the reviews of a fit that is due, once until it lands; FitMemory() of
    // its data is the fit. landRefit() takes the outcome in and replays the log, the answers
    // taken in meanwhile included; false, and the fit is due again, when the timeline changed
    // under it (an answer placed among earlier ones, the log read again).
    std::optional<RefitJob> takeRefit();
    bool landRefit(const RefitJob &job, const MemoryParameters &parameters);

private:
    void replay();
    std::vector<int> recentAsked(int element) const;
    double chanceAt(int element, qint64 target) const;
    void historyMoved(const std::vector<int> &elements, qint64 at);

    PoolStructure m_pool;
    AnswerTimeline m_timeline;
    QuestionStates m_states;
    ReadinessHistory m_history;
    std::optional<qint64> m_fixedNow;
    Clock m_clock;
    bool m_withHistory = true;
    bool m_refitApart = false;
    bool m_refitOut = false;     // a fit handed out has not landed
    quint64 m_generation = 0;    // changes when events are placed before others
    quint64 m_fits = 0;
    std::vector<int> m_asked; // the latest questions asked, of any element, latest last
    struct KeptPlan
    {
        qint64 day = 0;
        qint64 exam = 0;
        quint64 generation = 0;
        size_t before = 0; // events before the day's start
        double perDay = 0;
        bool firstDay = false;
        std::optional<StudyPlan> plan;
    };
    mutable std::vector<std::optional<KeptPlan>> m_plans; // by element
};

// The progress report: per element a heading line, then an indented line per subelement.
QString SummaryLine(const ElementSummary &summary);
QString PartLine(const ElementSummary::Part &part);
QStringList ProgressReport(const StudyModel &model);

} // namespace corvane
