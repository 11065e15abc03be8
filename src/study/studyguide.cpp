#include "study/studyguide.h"

#include "core/runtimeerror.h"
#include "data/figurecatalogue.h"
#include "data/optionaltables.h"
#include "data/poolstore.h"
#include "study/readiness.h"
#include "study/studymodel.h"
#include "study/studyrules.h"
#include "study/studysession.h"

#include <QTime>

namespace corvane {

QString ReadinessLine(const ReadinessNow &readiness)
{
    const QString when = readiness.examDate
                             ? QStringLiteral("for the exam on ") + readiness.examDate->toString(Qt::ISODate)
                             : QStringLiteral("today");
    return QStringLiteral("%1: %2% ready %3 \u00b7 %4 answered today")
        .arg(ElementName(readiness.letter))
        .arg(readiness.percent)
        .arg(when)
        .arg(readiness.answeredToday);
}

QString ReadinessMeaning(std::optional<QDate> examDate)
{
    if (examDate) {
        return QStringLiteral("Your chance of passing an exam drawn on %1 from what you know now, allowing "
                              "for forgetting and lucky guesses.")
            .arg(examDate->toString(Qt::ISODate));
    }
    return QStringLiteral("Your chance of passing an exam drawn today from what you know now, allowing for "
                          "lucky guesses.");
}

QString DatedSummaryLine(const ElementSummary &summary, std::optional<QDate> examDate)
{
    if (!examDate)
        return SummaryLine(summary);
    return QStringLiteral("%1: %2% ready on %3; %4 of %5 questions known; %6 of %7 needed")
        .arg(ElementHeading(summary.letter))
        .arg(summary.percent)
        .arg(examDate->toString(Qt::ISODate))
        .arg(summary.known)
        .arg(summary.questions)
        .arg(summary.passMark)
        .arg(summary.groups);
}

bool ExamDateApplies(const QDate &date, const QDateTime &now)
{
    return date.isValid() && now < QDateTime(date, QTime(12, 0), Qt::UTC);
}

QString FigureFileOf(PoolStore &store, const QString &number)
{
    const QString key = StudyNumber(number);
    if (key.isEmpty())
        return QString();
    if (store.hasFiguresTable())
        return store.figureFile(key).value_or(QString());
    const FigureRow *row = FigureOf(key);
    return row ? row->bitmap : QString();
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
    if (!fields || fields->size() < 7 || RightChoice(fields->at(6)) == 0)
        return std::nullopt;
    LearnQuestion shown{StudyNumber(fields->at(0)), fields->at(1), fields->mid(2, 4), fields->at(6),
                        QuestionDigest(*fields), FigureFileOf(store, fields->at(0)), QString()};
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

std::optional<LearnQuestion> SessionGuide::nextQuestion(const QString &letter, const QString &after)
{
    const StudyModel &model = m_session.model();
    const int element = model.elementIndex(letter);
    if (element < 0)
        return std::nullopt;
    const std::vector<StudyQuestion> &questions = model.questions();
    const int count = static_cast<int>(questions.size());
    const int from = after.isEmpty() ? -1 : model.questionOf(after).value_or(-1);
    const auto inElement = [&](int q) {
        const int group = questions[size_t(q)].group;
        return group >= 0 && model.groups()[size_t(group)].element == element;
    };
    // Until the engine chooses: the next question not known after the one just answered, in pool
    // order, then the known ones, so that a student who knows them all still goes on.
    for (const bool known : {false, true}) {
        for (int step = 1; step < count + 1; ++step) {
            const int q = (from + step + count) % count;
            if (q == from || !inElement(q) || questions[size_t(q)].known != known)
                continue;
            if (std::optional<LearnQuestion> question = read(q))
                return question;
        }
    }
    if (from >= 0 && inElement(from))
        return read(from);
    return std::nullopt;
}

std::optional<QString> SessionGuide::record(const ProgressRow &row)
{
    return record(std::vector<ProgressRow>{row});
}

std::optional<QString> SessionGuide::record(const std::vector<ProgressRow> &rows)
{
    const std::optional<QString> message = m_session.record(rows);
    if (m_countedDay.isValid()) {
        for (const ProgressRow &row : rows) {
            const QByteArray at = row.answeredAt.toLatin1();
            if (const std::optional<qint64> seconds = LogSeconds(at.constData(), static_cast<int>(at.size()))) {
                if (QDateTime::fromSecsSinceEpoch(*seconds).date() == m_countedDay)
                    ++m_answeredToday;
            }
        }
    }
    if (onRecorded)
        onRecorded();
    return message;
}

int SessionGuide::answeredToday()
{
    const QDate today = now().toLocalTime().date();
    if (today == m_countedDay)
        return m_answeredToday;
    const QString from = LogTimestamp(QDateTime(today, QTime(0, 0)));
    const QString until = LogTimestamp(QDateTime(today.addDays(1), QTime(0, 0)));
    m_answeredToday = CountProgressRows(m_session.store().db(), from, until);
    for (const ProgressRow &row : m_session.unsaved()) {
        if (row.answeredAt >= from && row.answeredAt < until)
            ++m_answeredToday;
    }
    m_countedDay = today;
    return m_answeredToday;
}

ReadinessNow SessionGuide::readiness(const QString &letter)
{
    ReadinessNow readiness;
    readiness.letter = letter;
    const StudyModel &model = m_session.model();
    const int element = model.elementIndex(letter);
    if (element >= 0)
        readiness.percent = ReadinessPercent(model.probability(element));
    const std::optional<QDate> date = examDate(letter);
    if (date && ExamDateApplies(*date, now()))
        readiness.examDate = date;
    readiness.answeredToday = answeredToday();
    return readiness;
}

std::optional<QDate> SessionGuide::examDate(const QString &letter)
{
    const auto unsaved = m_unsavedDates.find(letter);
    if (unsaved != m_unsavedDates.end())
        return unsaved->second;
    const std::map<QString, QDate> dates = ReadExamDates(m_session.store().db());
    const auto found = dates.find(letter.toUpper());
    if (found == dates.end())
        return std::nullopt;
    return found->second;
}

void SessionGuide::setExamDate(const QString &letter, std::optional<QDate> date)
{
    if (m_datesInMemory) {
        m_unsavedDates[letter] = date;
        return;
    }
    PoolStore &store = m_session.store();
    QString reason;
    if (store.isReadOnly()) {
        reason = store.readOnlyReason();
    } else {
        try {
            WriteExamDate(store.db(), letter, date);
            return;
        } catch (const RuntimeError &error) {
            reason = error.reason().section(QStringLiteral(": "), -1);
        }
    }
    // Kept for the rest of the run, as answers are; said once.
    m_datesInMemory = true;
    m_unsavedDates[letter] = date;
    throw RuntimeError(QStringLiteral("The exam date cannot be stored: %1. It is kept until Corvane closes.")
                           .arg(reason));
}

} // namespace corvane
