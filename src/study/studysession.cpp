#include "study/studysession.h"

#include "data/optionaltables.h"
#include "data/poolstore.h"
#include "data/sqlite.h"
#include "core/runtimeerror.h"
#include "study/readiness.h"
#include "study/studyrules.h"

#include <QDateTime>
#include <QTime>

namespace corvane {

StudySession::StudySession(std::shared_ptr<PoolStore> store)
    : m_store(std::move(store))
{
}

QString CannotSaveProgressMessage(const QString &reason)
{
    return QStringLiteral("Your progress cannot be saved: %1. It is kept until Corvane closes.").arg(reason);
}

std::optional<QString> StudySession::record(const std::vector<ProgressRow> &rows)
{
    if (rows.empty())
        return std::nullopt;
    std::optional<QString> message;
    if (!m_inMemory && m_store->isReadOnly()) {
        m_inMemory = true;
        message = CannotSaveProgressMessage(m_store->readOnlyReason());
    } else if (!m_inMemory) {
        try {
            ProgressLog::append(m_store->db(), rows);
        } catch (const RuntimeError &error) {
            // Once refused, the rest of the session stays in memory: every retry would wait for
            // the busy timeout again.
            m_inMemory = true;
            QString reason = error.message().section(QStringLiteral(": "), -1);
            if (reason.endsWith(QLatin1Char('.')))
                reason.chop(1);
            message = CannotSaveProgressMessage(reason);
        }
    }
    if (m_inMemory)
        m_unsaved.insert(m_unsaved.end(), rows.begin(), rows.end());
    if (m_model) {
        for (const ProgressRow &row : rows)
            m_model->apply(row);
    }
    return message;
}

namespace {

// Changes when another connection commits to the file; not by this connection's own writes.
std::int64_t dataVersion(SqliteDb &db)
{
    Statement query(db, QStringLiteral("PRAGMA data_version"));
    return query.step() ? query.integer(0) : -1;
}

} // namespace

StudyModel &StudySession::model()
{
    const std::int64_t version = dataVersion(m_store->db());
    if (!m_model || version != m_dataVersion) {
        m_model = StudyModel::load(m_store->db(), m_unsaved);
        m_dataVersion = version;
    }
    return *m_model;
}

StudyModel &StudySession::reloadModel()
{
    m_model.reset();
    return model();
}

QDate StudySession::examDate(const QString &letter)
{
    const QString wanted = StudyNumber(letter).toUpper();
    QDate found;
    for (const ExamDateRow &row : ReadExamDates(m_store->db())) {
        if (StudyNumber(row.element).toUpper() == wanted)
            found = QDate::fromString(StudyNumber(row.date), QStringLiteral("yyyy-MM-dd"));
    }
    return found;
}

void StudySession::setExamDate(const QString &letter, const QDate &date)
{
    const QString element = StudyNumber(letter).toUpper();
    if (date.isValid())
        SetExamDate(m_store->db(), element, date.toString(QStringLiteral("yyyy-MM-dd")));
    else
        ClearExamDate(m_store->db(), element);
}

// Until the memory model: readiness is today's for any date, the next question is the next one
// not known in pool order.

ElementReadiness StudySession::readiness(int element)
{
    const StudyModel &model = this->model();
    const ElementSummary summary = model.summary(element);
    const QDate date = examDate(summary.letter);
    return {summary.letter, ExamDateApplies(date, WallClockNow()) ? date : QDate(), summary.probability,
            summary.percent};
}

namespace {

// The choice the answer field of a question marks right, read from the pool; 0 when none.
int rightChoiceOf(PoolStore &store, const StudyQuestion &question)
{
    const std::optional<QStringList> fields = store.record(PoolTable(), question.rowid);
    return fields && fields->size() >= 7 ? RightChoice(fields->at(6)) : 0;
}

} // namespace

std::optional<int> StudySession::nextQuestion(int element, int avoid)
{
    const StudyModel &model = this->model();
    const std::vector<StudyQuestion> &questions = model.questions();
    const int count = static_cast<int>(questions.size());
    const auto inElement = [&](int q) {
        const int group = questions[size_t(q)].group;
        return group >= 0 && model.groups()[size_t(group)].element == element;
    };
    // Those not known first, so that a student who knows them all still goes on.
    for (const bool known : {false, true}) {
        for (int step = 1; step <= count; ++step) {
            const int q = ((avoid < 0 ? -1 : avoid) + step + count) % count;
            if (q == avoid || !inElement(q) || questions[size_t(q)].known != known)
                continue;
            if (rightChoiceOf(*m_store, questions[size_t(q)]) != 0)
                return q;
        }
    }
    if (avoid >= 0 && avoid < count && inElement(avoid) && rightChoiceOf(*m_store, questions[size_t(avoid)]) != 0)
        return avoid;
    return std::nullopt;
}

int StudySession::answeredToday()
{
    const QDate today = QDateTime::fromSecsSinceEpoch(WallClockNow()).date();
    const QString from = LogTimestamp(QDateTime(today, QTime(0, 0)));
    const QString until = LogTimestamp(QDateTime(today.addDays(1), QTime(0, 0)));
    int count = CountProgressRows(m_store->db(), from, until);
    for (const ProgressRow &row : m_unsaved) {
        if (row.answeredAt >= from && row.answeredAt < until)
            ++count;
    }
    return count;
}

LearnAnswer StudySession::recordLearn(int question, int choice)
{
    const StudyQuestion asked = model().questions().at(size_t(question));
    LearnAnswer answer;
    answer.rightChoice = rightChoiceOf(*m_store, asked);
    answer.right = choice >= 1 && choice <= 4 && choice == answer.rightChoice;
    const QString digest = QString::fromLatin1(asked.digest.data(), static_cast<qsizetype>(asked.digest.size()));
    answer.message = record({{asked.number, WallClockTimestamp(), AnswerMode::Learn, answer.right, digest}});
    return answer;
}

} // namespace corvane
