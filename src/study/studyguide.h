#pragma once

#include "study/engine.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace corvane {

class PoolStore;
class StudySession;
struct ElementSummary;
struct ReadinessForecast;
struct QuestionReason;

// A question as the Learn window shows it, read from the pool when it is asked.
struct LearnQuestion
{
    int index = -1;  // in the model's questions
    QString number;  // without surrounding spaces
    QString question;
    QStringList choices; // A to D, in the pool's order
    QString answer;      // the answer field as stored
    QString figure; // the bitmap of its diagram, empty when it has none
    QString hint;   // empty when it has none
    QString why;    // why it is asked (WhyLine), empty when no one said
    // The pool's choice (0-3) shown at each place A to D: drawn afresh at each showing for a bank
    // that gives the right answer first, else as the pool has them. Answers go back in the pool's
    // order.
    std::array<int, 4> order{0, 1, 2, 3};
};

// Learn's line, with an exam date that applies: "Technician, exam on 2027-01-18: 64% likely to
// pass at 26 a day · if you stopped today: 40% · 25 answered today" (with "(31 a day: 80%)" after
// the pace where a few more a day bring much more; "... pass if you stopped today" without a
// pace; on the exam's day "exam today: 76% likely to pass from what you know now"); without an
// exam date: "Technician: about 20 of 35 right today, 26 needed · 62% likely to pass today · 25
// answered today".
QString ReadinessLine(const ElementReadiness &readiness, int answeredToday);
// Learn's plan to the exam: "Today: 12 of 28 answers; 135 new questions left, about 5 days at
// your pace; then reviews until the exam, in 12 days."
QString PlanLine(const ElementReadiness &readiness);
// "New question: 268 of 409 not yet seen, about 10 days at your pace; your 41 misses come back
// after, or now with Missed first (Alt+M).", "Review: answered wrong 3 days ago.", "Review:
// answered right yesterday.", "Missed first: 11 more after this one."
QString WhyLine(const QuestionReason &reason);
// What Learn says when Missed first finds none left.
QString NoMissedLeftLine();
// What the readiness means, for an exam on that date (valid) or today.
QString ReadinessMeaning(const QDate &examDate);
// What running the engine ahead at the student's pace shows, for an exam on `examDate`:
// "At 20 answers a day: 81% likely to pass on 2027-01-18; 35 a day would reach 95%." (the second
// part when some pace does and this one does not).
QString ForecastLine(const ReadinessForecast &forecast, const QDate &examDate);
// The summary line of an element with the exam date it is for (valid), as SummaryLine.
QString DatedSummaryLine(const ElementSummary &summary, const QDate &examDate);


// What the study windows ask of the study engine (study/engine.h), by element letter: the next
// question, the answers of the Learn window, readiness and the exam dates. Tests may stand in.
class StudyGuide
{
public:
    virtual ~StudyGuide() = default;

    // The question to answer now; never `avoid` (a number) unless it is the element's only one,
    // never one whose answer field is not 1-4; nothing when the element has none to ask.
    virtual std::optional<LearnQuestion> nextQuestion(const QString &letter, const QString &avoid) = 0;
    // The best of the element's missed questions the same way; nothing when none is left.
    virtual std::optional<LearnQuestion> nextMissed(const QString &letter, const QString &avoid)
    {
        Q_UNUSED(letter);
        Q_UNUSED(avoid);
        return std::nullopt;
    }
    // The best of the element's missed questions among `numbers`, the same way; nothing when
    // none of them is missed any more.
    virtual std::optional<LearnQuestion> nextMissedAmong(const QString &letter, const QStringList &numbers,
                                                         const QString &avoid)
    {
        Q_UNUSED(letter);
        Q_UNUSED(numbers);
        Q_UNUSED(avoid);
        return std::nullopt;
    }
    // The element's missed questions: their latest answer, to the question as it reads now, wrong.
    virtual int missedCount(const QString &letter)
    {
        Q_UNUSED(letter);
        return 0;
    }
    // Judges a choice (1-4) and stores it as a learn row before it returns.
    virtual LearnAnswer recordLearn(const LearnQuestion &question, int choice) = 0;
    virtual ElementReadiness readiness(const QString &letter) = 0;
    // Rows of any mode since local midnight.
    virtual int answeredToday() = 0;
    // The stored exam date of an element, invalid when none, whether or not it still applies.
    virtual QDate examDate(const QString &letter) = 0;
    // Stores a date at once (an invalid one clears it); a RuntimeError when it cannot be stored.
    virtual void setExamDate(const QString &letter, const QDate &date) = 0;
    // Now, by the study engine's clock.
    virtual qint64 now() = 0;
};

// The guide over the trainer's study session.
class SessionGuide : public StudyGuide
{
public:
    explicit SessionGuide(StudySession &session);

    std::optional<LearnQuestion> nextQuestion(const QString &letter, const QString &avoid) override;
    std::optional<LearnQuestion> nextMissed(const QString &letter, const QString &avoid) override;
    std::optional<LearnQuestion> nextMissedAmong(const QString &letter, const QStringList &numbers,
                                                 const QString &avoid) override;
    int missedCount(const QString &letter) override;
    LearnAnswer recordLearn(const LearnQuestion &question, int choice) override;
    ElementReadiness readiness(const QString &letter) override;
    int answeredToday() override;
    QDate examDate(const QString &letter) override;
    void setExamDate(const QString &letter, const QDate &date) override;
    qint64 now() override;

    // The draw of a fresh order of choices: a number below its bound. Tests may fix it.
    std::function<quint32(quint32)> random;

private:
    std::optional<LearnQuestion> read(int question);
    std::optional<LearnQuestion> ask(const QString &letter, const QString &avoid, bool missed,
                                     const QStringList *among = nullptr);

    StudySession &m_session;
};

} // namespace corvane
