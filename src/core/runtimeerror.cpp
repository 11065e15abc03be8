/*
 * Builds RuntimeError values. A message alone gives no path, and its reason is the message with
 * one final full stop dropped: "Disk full." becomes "Disk full". reasonOnly uses the reason as the
 * message too.
 */
#include "core/runtimeerror.h"

namespace corvane {

namespace {
QString withoutFullStop(QString text)
{
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}
} // namespace

RuntimeError::RuntimeError(const QString &message)
    : RuntimeError(message, QString(), withoutFullStop(message))
{
}

RuntimeError::RuntimeError(const QString &message, const QString &path, const QString &reason)
    : std::runtime_error(message.toStdString())
    , m_message(message)
    , m_path(path)
    , m_reason(reason)
{
}

RuntimeError RuntimeError::reasonOnly(const QString &reason)
{
    return RuntimeError(reason, QString(), reason);
}

} // namespace corvane
