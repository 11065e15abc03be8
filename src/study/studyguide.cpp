/*
 * Turns the state of a study session into the lines the learner reads and into the next question
 * shown. The free functions build the readiness, plan, reason, meaning and forecast lines from
 * ElementReadiness, QuestionReason and ReadinessForecast values, with every percentage through
 * ReadinessPercent, which rounds down. SessionGuide holds a StudySession by reference and maps
 * element letters and question numbers to the model's indices. It asks the session for the next
 * question, reads that question's fields, figure and hint from the pool store, and attaches the
 * reason line. Failures to store come back as RuntimeError with a message fit for the learner.
 */
#include "study/studyguide.h"

#include "core/runtimeerror.h"
#include "pool/figurecatalogue.h"
#include "pool/poolstore.h"
#include "study/readiness.h"
#include "study/studymodel.h"
#include "study/studyrules.h"
#include "study/studysession.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Rounds the pace to the nearest whole answer, never below 1: a pace of 0.3 reads "1 answer a
// day", and 2.6 reads "3 answers a day".
QString answersADay(double pace)
{
    const int rounded = std::max(1, qRound(pace));
    return rounded == 1 ? QStringLiteral("1 answer a day") : QStringLiteral("%1 answers a day").arg(rounded);
}

// Where the chance sits on an edge: the slowest pace of the spread that brings 15 points more.
std::optional<std::pair<double, double>> edgeOf(const ElementReadiness &readiness)
{
    // Without a chance at the learner's pace there is nothing to compare an edge against.
    if (!readiness.chanceAtPace)
        return std::nullopt;
    // Returns the first entry, in the order atPaces holds them, whose rounded pace beats the
    // learner's pace and whose chance is at least 0.15 higher. With pace 20 and chance 0.60, the
    // entry (25.4, 0.78) qualifies, since 25 > 20 and 0.78 ≥ 0.75.
    for (const auto &[pace, chance] : readiness.atPaces) {
        if (qRound(pace) > readiness.pace && chance >= *readiness.chanceAtPace + 0.15)
            return std::make_pair(pace, chance);
    }
    return std::nullopt;
}

} // namespace

static QString NameOf(const ElementReadiness &readiness)
{
    // An element with no name of its own falls back to the name its letter gives.
    return readiness.name.isEmpty() ? ElementName(readiness.letter) : readiness.name;
}

// " (21% with honours)" where the exam has an honours mark.
static QString HonoursOf(const ElementReadiness &readiness)
{
    // Exams without an honours probability add nothing to the line.
    if (!readiness.honoursProbability)
        return QString();
    return QStringLiteral(" (%1% with honours)").arg(ReadinessPercent(*readiness.honoursProbability));
}

// With an exam date there are three forms: exam today, a chance at the learner's pace, or only the
// stop-today chance. Without a date the line gives the expected score of an exam drawn today.
QString ReadinessLine(const ElementReadiness &readiness, int answeredToday)
{
    const QString answered = QStringLiteral("%1 answered today").arg(answeredToday);
    const QString dot = QStringLiteral(" \u00b7 ");
    if (readiness.examDate.isValid()) {
        const QString head = QStringLiteral("%1, exam %2: ").arg(
            NameOf(readiness),
            readiness.examToday ? QStringLiteral("today")
                                : QStringLiteral("on ") + readiness.examDate.toString(Qt::ISODate));
        const QString honoursAtPace = readiness.honoursAtPace
                                          ? QStringLiteral(" (%1% with honours)").arg(ReadinessPercent(*readiness.honoursAtPace))
                                          : QString();
        // Checked before the pace form, so that on the exam day the line quotes no daily pace and
        // speaks only of what is known now.
        if (readiness.examToday && readiness.chanceAtPace) {
            return head + QStringLiteral("%1% likely to pass%2 from what you know now")
                              .arg(ReadinessPercent(*readiness.chanceAtPace))
                              .arg(honoursAtPace)
                   + dot + answered;
        }
        if (readiness.chanceAtPace) {
            QString line = head + QStringLiteral("%1% likely to pass%2 at %3 a day")
                                      .arg(ReadinessPercent(*readiness.chanceAtPace))
                                      .arg(honoursAtPace)
                                      .arg(readiness.pace);
            // An edge adds e.g. " (25 a day: 78%)", showing what a faster pace would bring.
            if (const auto edge = edgeOf(readiness))
                line += QStringLiteral(" (%1 a day: %2%)").arg(qRound(edge->first)).arg(ReadinessPercent(edge->second));
            return line + dot + QStringLiteral("if you stopped today: %1%").arg(readiness.percent) + HonoursOf(readiness)
                   + dot + answered;
        }
        return head + QStringLiteral("%1% likely to pass if you stopped today").arg(readiness.percent)
               + HonoursOf(readiness) + dot + answered;
    }
    // The expected score is rounded to the nearest whole answer: 27.6 shows as "about 28 of …".
    const QString score = QStringLiteral("about %1 of %2 right today, %3 needed")
                              .arg(qRound(readiness.expectedScore))
                              .arg(readiness.examSize)
                              .arg(readiness.passMark);
    return QStringLiteral("%1: ").arg(NameOf(readiness)) + score + dot
           + QStringLiteral("%1% likely to pass today").arg(readiness.percent) + HonoursOf(readiness) + dot + answered;
}

QString PlanLine(const ElementReadiness &readiness)
{
    // Without an exam date no plan can count days, so the line only asks for one.
    if (!readiness.examDate.isValid())
        return QStringLiteral("Set the date of your exam to see a plan to it.");
    if (readiness.examToday)
        return QStringLiteral("The exam is today: what you go over now is fresh for it; Missed first (Alt+M) takes "
                              "your misses.");
    QString today;
    // "x of pace answers" is shown only when a pace-based chance exists and it is not the first
    // day; otherwise it is only the count answered.
    if (readiness.chanceAtPace && !readiness.firstDay)
        today = QStringLiteral("Today: %1 of %2 answers").arg(readiness.studiedToday).arg(readiness.pace);
    else
        today = QStringLiteral("Today: %1 answered").arg(readiness.studiedToday);
    const QString days = readiness.daysLeft == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(readiness.daysLeft);
    if (readiness.unseen == 0)
        return today + QStringLiteral("; every question seen: reviews until the exam, in %1.").arg(days);
    QString line = today + QStringLiteral("; %1 new questions left").arg(readiness.unseen);
    // The pace > 0 test keeps the division below from dividing by zero.
    if (readiness.chanceAtPace && readiness.pace > 0) {
        // Ceiling division: 45 unseen at 20 a day gives (45 + 19) / 20 = 3 days.
        const int need = (readiness.unseen + readiness.pace - 1) / readiness.pace;
        line += need == 1 ? QStringLiteral(", about 1 day at your pace") : QStringLiteral(", about %1 days at your pace").arg(need);
        // When the new questions alone would fill the days left, or more, the plan puts them first
        // and mentions no reviews after.
        if (need >= readiness.daysLeft)
            return line + QStringLiteral("; the exam is in %1: new questions first.").arg(days);
    }
    return line + QStringLiteral("; then reviews until the exam, in %1.").arg(days);
}

QString WhyLine(const QuestionReason &reason)
{
    const auto ago = [](int days) {
        return days == 0 ? QStringLiteral("today")
               : days == 1 ? QStringLiteral("yesterday")
                           : QStringLiteral("%1 days ago").arg(days);
    };
    switch (reason.kind) {
    case QuestionReason::Kind::New: {
        QString line = QStringLiteral("New question: %1 of %2 not yet seen").arg(reason.unseen).arg(reason.questions);
        // The day estimate appears only for a pace of at least 0.5. The pace is rounded and kept
        // at least 1: 45 unseen at 19.6 gives ceil(45 / 20) = 3 days.
        if (reason.pace >= 0.5) {
            const int days = static_cast<int>(std::ceil(reason.unseen / std::max(1.0, std::round(reason.pace))));
            line += days <= 1 ? QStringLiteral(", about a day at your pace")
                              : QStringLiteral(", about %1 days at your pace").arg(days);
        }
        if (reason.missed == 0)
            return line + QLatin1Char('.');
        const QString misses = reason.missed == 1 ? QStringLiteral("your miss") : QStringLiteral("your %1 misses").arg(reason.missed);
        // When rationed, the misses are deferred in favour of new questions, and the line says
        // Missed first reaches them now.
        if (reason.rationed)
            return line + QStringLiteral("; before the exam new questions are worth more than %1, which Missed first "
                                         "(Alt+M) asks now.")
                              .arg(misses);
        // The two-argument arg() fills %1 with the misses and %2 with the verb agreeing in number.
        return line + QStringLiteral("; %1 %2 back after, or now with Missed first (Alt+M).")
                          .arg(misses, reason.missed == 1 ? QStringLiteral("comes") : QStringLiteral("come"));
    }
    case QuestionReason::Kind::ReviewWrong:
        return QStringLiteral("Review: answered wrong %1.").arg(ago(reason.daysAgo));
    case QuestionReason::Kind::ReviewRight:
        return QStringLiteral("Review: answered right %1.").arg(ago(reason.daysAgo));
    case QuestionReason::Kind::Missed:
        return reason.missedLeft > 0 ? QStringLiteral("Missed first: %1 more after this one.").arg(reason.missedLeft)
                                     : QStringLiteral("Missed first: no more after this one.");
    }
    // Reached only for a kind the switch does not list; the line is then empty.
    return QString();
}

QString NoMissedLeftLine()
{
    return QStringLiteral("No missed questions left; back to the best next.");
}

QString ReadinessMeaning(const QDate &examDate)
{
    // Only with a date does forgetting enter the meaning, since an exam today leaves no time to
    // forget.
    if (examDate.isValid()) {
        return QStringLiteral("If you stopped today: your chance of passing an exam drawn on %1 from what you know now, "
                              "allowing for forgetting and lucky guesses.")
            .arg(examDate.toString(Qt::ISODate));
    }
    return QStringLiteral("Your chance of passing an exam drawn today from what you know now, allowing for "
                          "lucky guesses.");
}

QString ForecastLine(const ReadinessForecast &forecast, const QDate &examDate)
{
    const QString atPace = QStringLiteral("At %1: %2% likely to pass on %3")
                               .arg(answersADay(forecast.pace))
                               .arg(ReadinessPercent(forecast.atExam))
                               .arg(examDate.toString(Qt::ISODate));
    // With no pace to reach 95% to report, the forecast ends at the learner's own pace.
    if (!forecast.paceNeeded)
        return atPace + QLatin1Char('.');
    return atPace + QStringLiteral("; %1 a day would reach 95%.").arg(*forecast.paceNeeded);
}

QString DatedSummaryLine(const ElementSummary &summary, const QDate &examDate)
{
    // An invalid date leaves the summary's own exam date in use.
    if (!examDate.isValid())
        return SummaryLine(summary);
    // Works on a copy, so the caller's summary keeps its date.
    ElementSummary dated = summary;
    dated.examDate = examDate;
    return SummaryLine(dated);
}

SessionGuide::SessionGuide(StudySession &session)
    : m_session(session)
{
}

std::optional<LearnQuestion> SessionGuide::read(int index)
{
    const StudyQuestion &question = m_session.model().questions().at(size_t(index));
    PoolStore &store = m_session.store();
    const std::optional<QStringList> fields = store.record(PoolTable(), question.rowid);
    // A record with fewer than seven fields cannot fill a LearnQuestion, so nothing is shown.
    if (!fields || fields->size() < 7)
        return std::nullopt;
    // Fields 2 to 5 become the four choices (mid(2, 4)), and field 0, through StudyNumber, the
    // shown number.
    LearnQuestion shown{index, StudyNumber(fields->at(0)), fields->at(1), fields->mid(2, 4), fields->at(6),
                        QString(), QString(), QString()};
    if (const std::optional<QuestionFigure> figure = FigureFor(store, fields->at(0)))
        shown.figure = figure->file;
    const int element = m_session.model().elementOf(index);
    if (element >= 0 && m_session.model().pool().rules().rule(m_session.model().elements()[size_t(element)].letter).shuffleChoices) {
        // A Fisher–Yates shuffle of the four positions in order, with i running from 3 down to 1
        // and each draw in [0, i]. The random member, when set, replaces the global generator, and
        // std::min keeps any draw it makes within i.
        for (int i = 3; i > 0; --i) {
            const quint32 drawn = random ? random(quint32(i + 1)) : QRandomGenerator::global()->bounded(quint32(i + 1));
            std::swap(shown.order[size_t(i)], shown.order[std::min<size_t>(drawn, size_t(i))]);
        }
    }
    // The hint as the trainer finds it: by the number as stored, else by the trimmed number.
    std::vector<std::int64_t> hints = store.find(HintField::GN, fields->at(0));
    // The second lookup runs only when the trimmed number differs from the stored one; otherwise
    // it would repeat the first.
    if (hints.empty() && shown.number != fields->at(0))
        hints = store.find(HintField::GN, shown.number);
    if (!hints.empty()) {
        if (const std::optional<QStringList> hint = store.record(HintsTable(), hints.front()))
            shown.hint = hint->value(FieldIndex(HintField::Hints)).trimmed();
    }
    return shown;
}

std::optional<LearnQuestion> SessionGuide::nextQuestion(const QString &letter, const QString &avoid)
{
    return ask(letter, avoid, false);
}

std::optional<LearnQuestion> SessionGuide::nextMissed(const QString &letter, const QString &avoid)
{
    return ask(letter, avoid, true);
}

std::optional<LearnQuestion> SessionGuide::nextMissedAmong(const QString &letter, const QStringList &numbers,
                                                           const QString &avoid)
{
    return ask(letter, avoid, true, &numbers);
}

std::optional<LearnQuestion> SessionGuide::ask(const QString &letter, const QString &avoid, bool missed,
                                               const QStringList *among)
{
    const StudyModel &model = m_session.model();
    const int element = model.elementIndex(letter);
    if (element < 0)
        return std::nullopt;
    // An avoid number the model does not know avoids nothing (-1).
    const int avoided = avoid.isEmpty() ? -1 : model.questionOf(avoid).value_or(-1);
    std::vector<int> questions;
    if (among) {
        for (const QString &number : *among) {
            if (const std::optional<int> q = model.questionOf(number))
                questions.push_back(*q);
        }
        // An among list none of whose numbers are in the model yields no question, rather than a
        // search of the whole element.
        if (questions.empty())
            return std::nullopt;
    }
    // The among list narrows only the missed search; nextQuestion ignores it.
    const std::optional<int> next = missed ? m_session.nextMissed(element, avoided, among ? &questions : nullptr)
                                           : m_session.nextQuestion(element, avoided);
    if (!next)
        return std::nullopt;
    std::optional<LearnQuestion> shown = read(*next);
    // The reason is asked with the same missed flag, so Missed-first questions get the Missed
    // line.
    if (shown)
        shown->why = WhyLine(m_session.model().reasonFor(*next, missed));
    return shown;
}

int SessionGuide::missedCount(const QString &letter)
{
    const StudyModel &model = m_session.model();
    const int element = model.elementIndex(letter);
    return element < 0 ? 0 : model.missedCount(element);
}

LearnAnswer SessionGuide::recordLearn(const LearnQuestion &question, int choice)
{
    // The model is read afresh when another program changed the pool: find the question again.
    int index = question.index;
    const StudyModel &model = m_session.model();
    // The stored index is trusted only while it is in range and still holds the same number;
    // otherwise the question is looked up by number.
    if (index < 0 || index >= static_cast<int>(model.questions().size())
        || model.questions()[size_t(index)].number != question.number)
        index = model.questionOf(question.number).value_or(-1);
    // A question gone from the pool throws, so the answer is not recorded against another
    // question.
    if (index < 0)
        throw RuntimeError(QStringLiteral("The question %1 is no longer in the pool; the answer is not stored.")
                               .arg(question.number));
    // The session announces the new row itself.
    return m_session.recordLearn(index, choice);
}

ElementReadiness SessionGuide::readiness(const QString &letter)
{
    const int element = m_session.model().elementIndex(letter);
    // An unknown letter gives a readiness with only its letter set and every other field at its
    // default.
    if (element < 0) {
        ElementReadiness none;
        none.letter = letter;
        return none;
    }
    return m_session.readiness(element);
}

int SessionGuide::answeredToday()
{
    return m_session.answeredToday();
}

QDate SessionGuide::examDate(const QString &letter)
{
    return m_session.examDate(letter);
}

void SessionGuide::setExamDate(const QString &letter, const QDate &date)
{
    try {
        m_session.setExamDate(letter, date);
    } catch (const RuntimeError &error) {
        const PoolStore &store = m_session.store();
        // A read-only store's reason explains the failure better than the error it raised, so it
        // is preferred.
        const QString reason = store.isReadOnly() ? store.readOnlyReason() : error.reason();
        throw RuntimeError(QStringLiteral("The exam date cannot be stored: %1.").arg(reason));
    }
}

qint64 SessionGuide::now()
{
    return m_session.now();
}

} // namespace corvane
