#include "study/studysession.h"

#include "pool/poolstore.h"
#include "core/runtimeerror.h"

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

std::optional<QString> StudySession::record(const Answer &answer, const QDateTime &when)
{
    if (answer.number.isEmpty())
        return std::nullopt;
    return record({{answer.number, LogTimestamp(when), answer.mode, answer.right, answer.digest}});
}


StudyModel &StudySession::model()
{
    const std::int64_t version = m_store->dataVersion();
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

} // namespace corvane
