#include "study/studysession.h"

#include "pool/optionaltables.h"
#include "pool/poolstore.h"
#include "pool/readsnapshot.h"
#include "pool/sqlite.h"
#include "core/runtimeerror.h"
#include "study/engine.h"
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
            message = CannotSaveProgressMessage(error.reason());
        }
    }
    if (m_inMemory)
        m_unsaved.insert(m_unsaved.end(), rows.begin(), rows.end());
    if (m_model) {
        for (const ProgressRow &row : rows)
            m_model->apply(row);
    }
    Q_EMIT changed();
    return message;
}

std::optional<QString> StudySession::record(const Answer &answer)
{
    if (answer.number.isEmpty())
        return std::nullopt;
    return record({{answer.number, WallClockTimestamp(), answer.mode, answer.right, answer.digest}});
}


StudyModel &StudySession::model()
{
    const std::int64_t version = m_store->dataVersion();
    if (!m_model || version != m_dataVersion) {
        const ReadSnapshot snapshot(m_store->db()); // one wait for a busy writer, not one a query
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
    if (m_model) {
        const int index = m_model->elementIndex(element);
        if (index >= 0)
            m_model->setExamDate(index, date);
    }
}

ElementReadiness StudySession::readiness(int element)
{
    const StudyModel &model = this->model();
    const ElementSummary summary = model.summary(element);
    return {summary.letter, summary.examDate, summary.probability, summary.percent};
}

std::optional<int> StudySession::nextQuestion(int element, int avoid)
{
    return model().nextQuestion(element, avoid);
}

int StudySession::answeredToday()
{
    const StudyModel &model = this->model();
    const QDate today = QDateTime::fromSecsSinceEpoch(model.now()).date();
    return model.answeredSince(QDateTime(today, QTime(0, 0)).toSecsSinceEpoch());
}

LearnAnswer StudySession::recordLearn(int question, int choice)
{
    const StudyQuestion asked = model().questions().at(size_t(question));
    LearnAnswer answer;
    answer.rightChoice = asked.right;
    answer.right = choice >= 1 && choice <= 4 && choice == asked.right;
    const QString digest = QString::fromLatin1(asked.digest.data(), static_cast<qsizetype>(asked.digest.size()));
    answer.message = record({{asked.number, WallClockTimestamp(), AnswerMode::Learn,
                              answer.right, digest}});
    return answer;
}

} // namespace corvane
