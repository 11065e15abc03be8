#include "study/studyguide.h"

#include "core/runtimeerror.h"
#include "pool/figurecatalogue.h"
#include "pool/poolstore.h"
#include "study/readiness.h"
#include "study/studymodel.h"
#include "study/studyrules.h"
#include "study/studysession.h"

#include <algorithm>

namespace corvane {

QString ReadinessLine(const ElementReadiness &readiness, int answeredToday)
{
    const QString score = QStringLiteral("about %1 of %2 right today, %3 needed")
                              .arg(qRound(readiness.expectedScore))
                              .arg(readiness.examSize)
                              .arg(readiness.passMark);
    const QString answered = QStringLiteral("%1 answered today").arg(answeredToday);
    const QString dot = QStringLiteral(" \u00b7 ");
    if (readiness.examDate.isValid()) {
        QString line = QStringLiteral("%1, exam on %2: ")
                           .arg(ElementName(readiness.letter), readiness.examDate.toString(Qt::ISODate));
        if (readiness.chanceAtPace)
            line += QStringLiteral("%1% likely to pass at %2 a day")
                        .arg(ReadinessPercent(*readiness.chanceAtPace))
                        .arg(readiness.pace)
                    + dot;
        return line + score + dot + answered;
    }
    return QStringLiteral("%1: ").arg(ElementName(readiness.letter)) + score + dot
           + QStringLiteral("%1% likely to pass today").arg(readiness.percent) + dot + answered;
}

QString WhyLine(const QuestionReason &reason)
{
    const auto ago = [](int days) {
        return days == 0 ? QStringLiteral("today")
               : days == 1 ? QStringLiteral("yesterday")
                           : QStringLiteral("%1 days ago").arg(days);
    };
    switch (reason.kind) {
    case QuestionReason::Kind::New:
        return QStringLiteral("New question: %1 of %2 not yet seen.").arg(reason.unseen).arg(reason.questions);
    case QuestionReason::Kind::ReviewWrong:
        return QStringLiteral("Review: answered wrong %1.").arg(ago(reason.daysAgo));
    case QuestionReason::Kind::ReviewRight:
        return QStringLiteral("Review: answered right %1.").arg(ago(reason.daysAgo));
    case QuestionReason::Kind::Missed:
        return reason.missedLeft > 0 ? QStringLiteral("Missed first: %1 more after this one.").arg(reason.missedLeft)
                                     : QStringLiteral("Missed first: no more after this one.");
    }
    return QString();
}

QString NoMissedLeftLine()
{
    return QStringLiteral("No missed questions left; back to the best next.");
}

QString ReadinessMeaning(const QDate &examDate)
{
    if (examDate.isValid()) {
        return QStringLiteral("Your chance of passing an exam drawn on %1 from what you know now, allowing "
                              "for forgetting and lucky guesses.")
            .arg(examDate.toString(Qt::ISODate));
    }
    return QStringLiteral("Your chance of passing an exam drawn today from what you know now, allowing for "
                          "lucky guesses.");
}

QString ForecastLine(const ReadinessForecast &forecast, const QDate &examDate)
{
    const int pace = std::max(1, qRound(forecast.pace));
    const QString atPace =
        pace == 1 ? QStringLiteral("At 1 answer a day") : QStringLiteral("At %1 answers a day").arg(pace);
    if (forecast.reached)
        return QStringLiteral("%1: 95% ready around %2.").arg(atPace, forecast.reached->toString(Qt::ISODate));
    const QString shortOf = QStringLiteral("%1: %2% ready on %3")
                               .arg(atPace)
                               .arg(ReadinessPercent(forecast.atExam))
                               .arg(examDate.toString(Qt::ISODate));
    if (!forecast.paceNeeded)
        return shortOf + QLatin1Char('.');
    return shortOf + QStringLiteral("; %1 a day would reach 95%.").arg(*forecast.paceNeeded);
}

QString DatedSummaryLine(const ElementSummary &summary, const QDate &examDate)
{
    if (!examDate.isValid())
        return SummaryLine(summary);
    return QStringLiteral("%1: %2% ready on %3; %4 of %5 questions known; %6 of %7 needed")
        .arg(ElementHeading(summary.letter))
        .arg(summary.percent)
        .arg(examDate.toString(Qt::ISODate))
        .arg(summary.known)
        .arg(summary.questions)
        .arg(summary.passMark)
        .arg(summary.groups);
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
    if (!fields || fields->size() < 7)
        return std::nullopt;
    LearnQuestion shown{index, StudyNumber(fields->at(0)), fields->at(1), fields->mid(2, 4), fields->at(6),
                        QString(), QString(), QString()};
    if (const std::optional<QuestionFigure> figure = FigureFor(store, fields->at(0)))
        shown.figure = figure->file;
    // The hint as the trainer finds it: by the number as stored, else by the trimmed number.
    std::vector<std::int64_t> hints = store.find(HintField::GN, fields->at(0));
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

std::optional<LearnQuestion> SessionGuide::ask(const QString &letter, const QString &avoid, bool missed)
{
    const StudyModel &model = m_session.model();
    const int element = model.elementIndex(letter);
    if (element < 0)
        return std::nullopt;
    const int avoided = avoid.isEmpty() ? -1 : model.questionOf(avoid).value_or(-1);
    const std::optional<int> next = missed ? m_session.nextMissed(element, avoided) : m_session.nextQuestion(element, avoided);
    if (!next)
        return std::nullopt;
    std::optional<LearnQuestion> shown = read(*next);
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
    if (index < 0 || index >= static_cast<int>(model.questions().size())
        || model.questions()[size_t(index)].number != question.number)
        index = model.questionOf(question.number).value_or(-1);
    if (index < 0)
        throw RuntimeError(QStringLiteral("The question %1 is no longer in the pool; the answer is not stored.")
                               .arg(question.number));
    // The session announces the new row itself.
    return m_session.recordLearn(index, choice);
}

ElementReadiness SessionGuide::readiness(const QString &letter)
{
    const int element = m_session.model().elementIndex(letter);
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
        const QString reason = store.isReadOnly() ? store.readOnlyReason() : error.reason();
        throw RuntimeError(QStringLiteral("The exam date cannot be stored: %1.").arg(reason));
    }
}

qint64 SessionGuide::now()
{
    return m_session.now();
}

} // namespace corvane
