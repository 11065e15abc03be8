#pragma once

#include "study/memory.h"
#include "study/numberindex.h"
#include "study/progresslog.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

class SqliteDb;

struct StudyQuestion
{
    // First, where reading the log looks for every answer's question: one cache line or two.
    std::array<char, 40> digest{}; // lower-case hex, as the log holds it
    int nextSame = -1;   // the next question of the same number, for pools that repeat one
    int group = -1;      // -1: not in any exam group
    std::int64_t rowid = 0;
    QString number; // without surrounding spaces
    int right = 0;       // the choice (1-4) its answer field marks right; 0: none, it cannot be asked
    qint64 latestAt = 0; // the latest quiz, exam or learn answer, seconds since the epoch
    bool answered = false;
    bool known = false;
    MemoryState memory;  // from its quiz, exam and learn answers to it as it reads now
    // The same with the growth of stability one step less and more certain than fitted.
    std::array<MemoryState, 2> spread;
};

struct StudyGroup
{
    QString code; // "T1A"
    int element = -1;
    std::vector<int> questions;
    int known = 0;
};

struct StudySubelement
{
    QString code; // "T1"
    QString title;
    std::vector<int> groups;
};

struct StudyElement
{
    QString letter;
    std::vector<int> groups;
    std::vector<StudySubelement> subelements;
    int passMark = 0;
    QDate examDate; // from the pool's ExamDates, or set for a session; invalid: none
};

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
    QDate examDate; // the exam the readiness is for; invalid: an exam now
    double probability = 0;
    int percent = 0;
    int known = 0;
    int questions = 0;
    int passMark = 0;
    int groups = 0;
    std::vector<Part> parts;
};

// Readiness of each element at the end of a local calendar day with answers, for the exam date
// of the element when the history was made (for that moment when it had none).
struct HistoryPoint
{
    QDate day;
    std::vector<int> percents; // by element index
};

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

// How a model reads the log.
struct StudyModelOptions
{
    // "Now" for everything: rows later than it are left out, memory and readiness are as of it.
    // Without it, now is the wall clock at every question asked, and rows more than a day ahead
    // of the wall clock at reading are left out.
    std::optional<qint64> at;
    bool history = true;
    // Fits the memory's parameters to the log as read; without, the defaults stay until refit().
    bool fit = true;
};

// The pool's questions in exam groups, what the progress log says the student knows of them, and
// the memory of each question, kept up to date answer by answer.
//
// A question is known when its latest quiz, exam or learn answer (by time, then by the order
// written) is right and was given to the question as it reads now (same digest). Groups come from
// the pool's Syllabus table where it has one for an element, else from the first three characters
// of the numbers. Readiness is the chance of passing an exam of one question drawn per group on
// the element's exam date (while it applies, else now), each question's chance of a right answer
// following its memory (study/memory.h), with the memory's parameters fitted to the log.
class StudyModel
{
public:
    // Reads the pool, its Syllabus, its ExamDates and its progress log; `unsaved` are answers of
    // this session that the pool could not store, taken as written after the log.
    static StudyModel load(SqliteDb &db, const std::vector<ProgressRow> &unsaved = {},
                           const StudyModelOptions &options = {});
    // The same without the history, for the report, which shows only today.
    static StudyModel loadToday(SqliteDb &db);

    const std::vector<StudyElement> &elements() const { return m_elements; }
    const std::vector<StudyGroup> &groups() const { return m_groups; }
    const std::vector<StudyQuestion> &questions() const { return m_questions; }
    int elementIndex(const QString &letter) const;
    // The element of a question in an exam group; -1 for one in none.
    int elementOf(int question) const;

    // Now: the fixed moment of the options or of advanceTo(), else the wall clock.
    qint64 now() const;
    // Makes `at` now for good (it never goes back): rows of the log up to it are taken in.
    void advanceTo(qint64 at);

    // The exam date of an element for this model: stored, or set here (the pool is not changed;
    // StudySession stores it). The history follows.
    void setExamDate(int element, const QDate &date);
    // The moment of the element's exam while its date applies at `now`.
    std::optional<qint64> examMoment(int element, qint64 now) const;

    // The chance of passing, now, on the exam date while it applies, else for an exam now.
    double probability(int element) const;
    double probabilityAt(int element, qint64 now) const;
    ElementSummary summary(int element) const;
    const std::vector<HistoryPoint> &history() const { return m_history; }

    // Takes one answer into account just written to the log; the memory's parameters are fitted
    // again after every 100 reviews taken in.
    void apply(const ProgressRow &row);

    // The question whose answer now is expected to raise the chance of passing the element's
    // exam the most: never `avoid` unless it is the only question that can be asked, never one
    // whose answer field is not 1-4. Nothing when no question of the element can be asked.
    std::optional<int> nextQuestion(int element, int avoid = -1) const;
    // The engine run ahead on a copy of the memory: a session a day at this time of day until the
    // exam, each answer right as often as its chance says (spread evenly, not drawn at random);
    // short of 95%, again at more answers a day to find the pace that reaches it.
    // Nothing without an exam date that applies, without answers in the week before today, when
    // readiness is 95% already, or when the element's questions and the days to its exam are too
    // many to run through at once.
    std::optional<ReadinessForecast> forecast(int element) const;
    // Answers of any mode from `from` to now (rows left out as too late excepted).
    int answeredSince(qint64 from) const;

    // The first question of a number, in pool order.
    std::optional<int> questionOf(const QString &number) const;
    // The next question to learn after the one of `number`: the engine's choice for its element,
    // never that question itself unless it is the only one.
    std::optional<int> nextToLearn(const QString &number) const;

    const MemoryParameters &parameters() const { return m_parameters; }
    // Fits the memory's parameters to the latest 20,000 reviews and replays the log with them.
    void refit();

private:
    struct Event
    {
        qint64 at = 0;
        int question = -1; // -1: an answer that only marks its day
        bool right = false;
        bool current = false; // given to the question as it reads now
        bool row = true;      // the first event of its row (a number may stand for several questions)
    };
    void readPool(SqliteDb &db);
    void readLog(SqliteDb &db, const std::vector<ProgressRow> &unsaved, qint64 cutoff);
    // The number and the digest as UTF-8, as SQLite hands them over.
    void addEvents(std::vector<Event> &events, const char *number, qsizetype numberSize, qint64 at,
                   AnswerMode mode, bool correct, const char *digest, qsizetype digestSize) const;
    int firstOf(const QString &number) const;
    void fit();
    void replay();
    // Takes an answer into the knowledge and the memory: of the reviews before the fitted ones
    // (a prefix), under the default parameters.
    void take(const Event &event, bool prefix = false);
    void rebuildMemory(int question);
    void noteLatest(StudyQuestion &question, const Event &event);
    void setKnown(StudyQuestion &question, bool known);
    double chance(const StudyQuestion &question, qint64 at) const;
    // The questions an answer at `present` could go to, with their expected gains, and how the
    // engine picks among them; `questions` are the model's or a forecast's copy of them.
    struct Candidates
    {
        std::vector<std::pair<double, int>> gains; // (gain, question), highest first, else pool order
        bool leastFirst = false; // every unseen question gets an answer: the least valuable first
        size_t ration = 0;       // the answers left go to this many of the best, the most valuable last
        std::optional<int> avoided;
    };
    Candidates candidates(const std::vector<StudyQuestion> &questions, int element, int avoid, qint64 present,
                          std::optional<double> budget) const;
    std::optional<int> choose(int element, int avoid) const;
    // The days to the exam at `perDay` answers (`answeredToday` of today's given already) on
    // `questions`, a copy of the memory, left as it was: the day readiness reaches 95%, else
    // readiness on the exam's day.
    std::pair<std::optional<QDate>, double> runAhead(std::vector<StudyQuestion> &questions, int element, double perDay,
                                                      int answeredToday, qint64 present, qint64 exam) const;
    // The answers a day of the latest week with answers before the day of `present`, and the
    // answers of that day so far.
    std::optional<double> pace(qint64 present, int &answeredToday) const;
    // The answers the student is likely to give before the exam, at the pace of the latest week.
    std::optional<double> answersBefore(qint64 exam) const;
    double probabilityFor(int element, qint64 now, qint64 target) const;
    double probabilityOf(const std::vector<StudyQuestion> &questions, int element, qint64 target) const;
    // The chance of a right answer at `at` under m_parameters (-1) or m_spread[variant].
    double chance(const StudyQuestion &question, qint64 at, int variant) const;
    std::vector<int> percentsAt(qint64 now) const;
    void historyPointMoved(const std::vector<int> &elements, qint64 at);

    std::vector<StudyQuestion> m_questions;
    std::vector<StudyGroup> m_groups;
    std::vector<StudyElement> m_elements;
    NumberIndex m_byNumber; // UTF-8 number -> its first question
    std::vector<Event> m_events;  // taken in, by time then as written
    std::vector<Event> m_pending; // later than now, by time, from m_nextPending on
    size_t m_nextPending = 0;
    std::optional<qint64> m_fixedNow;
    bool m_withHistory = true;
    std::vector<HistoryPoint> m_history;
    std::vector<std::optional<qint64>> m_historyExams; // by element: what the history is for
    MemoryParameters m_parameters = MemoryParameters::defaults();
    // Reviews under m_parameters, then with w8 lower and higher.
    std::array<Reviewer, 3> m_reviewers{Reviewer(MemoryParameters::defaults()), Reviewer(MemoryParameters::defaults()),
                                        Reviewer(MemoryParameters::defaults())};
    void setParameters(const MemoryParameters &parameters);
    void review(StudyQuestion &question, qint64 at, bool right) const;
    int m_reviewsSinceFit = 0;
    bool m_fitted = false;
    // The fit learns from the reviews from m_windowStart (an index of m_events) on, and only they
    // follow its parameters; the older ones follow the defaults, their memory at m_prefixEnd kept.
    size_t m_windowStart = 0;
    std::vector<MemoryState> m_prefixStates;
    size_t m_prefixEnd = 0;
    Reviewer m_defaultReviewer{MemoryParameters::defaults()};
    int m_reviews = 0;       // reviews taken in

};

// The progress report: per element a heading line, then an indented line per subelement.
QString SummaryLine(const ElementSummary &summary);
QString PartLine(const ElementSummary::Part &part);
QStringList ProgressReport(const StudyModel &model);

} // namespace corvane
