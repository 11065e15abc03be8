#pragma once

#include "study/progresslog.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace corvane {

class PoolStore;
class StudySession;

// A question as the Learn window shows it, read from the pool when it is asked.
struct LearnQuestion
{
    QString number; // without surrounding spaces
    QString question;
    QStringList choices; // A to D, in the pool's order
    QString answer;      // the answer field as stored
    QString digest;
    QString figure; // the bitmap of its diagram, empty when it has none
    QString hint;   // empty when it has none
};

// Where an element stands now, for the Learn window's status line.
struct ReadinessNow
{
    QString letter;
    int percent = 0;
    std::optional<QDate> examDate; // the exam date that applies now, if any
    int answeredToday = 0;         // rows of any mode since local midnight
};

// "Technician: 62% ready for the exam on 2027-01-18 · 40 answered today", or "... ready today ..."
// without an exam date.
QString ReadinessLine(const ReadinessNow &readiness);
// What the readiness means, for an exam on that date or today.
QString ReadinessMeaning(std::optional<QDate> examDate);

struct ElementSummary;
// The summary line of an element with the exam date it is ready for: "Technician (T): 37% ready
// on 2027-01-18; 120 of 409 questions known; 26 of 35 needed"; without a date as SummaryLine.
QString DatedSummaryLine(const ElementSummary &summary, std::optional<QDate> examDate);

// An exam date applies until 12:00 UTC of its day; after that readiness is for an exam now.
bool ExamDateApplies(const QDate &date, const QDateTime &now);

// The diagram of a question: a pool with its own table Figures decides alone, others take the
// built-in catalogue, as Show Picture does. Empty when it has none.
QString FigureFileOf(PoolStore &store, const QString &number);

// What the study windows ask of the study engine: the next question to learn, storing an
// answer, readiness and the exam dates. The windows know nothing else of it.
class StudyGuide
{
public:
    virtual ~StudyGuide() = default;

    // The question to answer now for an element (its letter); never `after` (the question just
    // answered) unless it is the element's only one, never one whose answer field is not 1-4.
    virtual std::optional<LearnQuestion> nextQuestion(const QString &letter, const QString &after) = 0;
    // Stores an answer; the first time the pool cannot store rows, the message for the student.
    virtual std::optional<QString> record(const ProgressRow &row) = 0;
    virtual ReadinessNow readiness(const QString &letter) = 0;
    // The stored exam date of an element, whether or not it still applies.
    virtual std::optional<QDate> examDate(const QString &letter) = 0;
    // Stores or removes an element's exam date; raises a RuntimeError when it cannot be stored.
    virtual void setExamDate(const QString &letter, std::optional<QDate> date) = 0;
    // The moment everything is computed for: the clock, or what a test sets.
    virtual QDateTime now() const = 0;
};

// The guide over the trainer's study session: its model, its log and the pool's exam dates.
class SessionGuide : public StudyGuide
{
public:
    explicit SessionGuide(StudySession &session);

    std::optional<LearnQuestion> nextQuestion(const QString &letter, const QString &after) override;
    std::optional<QString> record(const ProgressRow &row) override;
    // Rows recorded through the session elsewhere (the trainer, the exam) count for today too.
    std::optional<QString> record(const std::vector<ProgressRow> &rows);
    ReadinessNow readiness(const QString &letter) override;
    std::optional<QDate> examDate(const QString &letter) override;
    void setExamDate(const QString &letter, std::optional<QDate> date) override;
    QDateTime now() const override { return clock ? clock() : QDateTime::currentDateTimeUtc(); }

    // Called after every answer recorded here.
    std::function<void()> onRecorded;
    // Stands in for the clock in tests.
    std::function<QDateTime()> clock;

private:
    std::optional<LearnQuestion> read(int question);
    int answeredToday();

    StudySession &m_session;
    // Answers since local midnight: counted in the log once a day, then kept up to date.
    QDate m_countedDay;
    int m_answeredToday = 0;
    // Dates that the pool could not store, for the rest of the run.
    std::map<QString, std::optional<QDate>> m_unsavedDates;
    bool m_datesInMemory = false;
};

} // namespace corvane
