/*
 * Keeps the message as UTF-8 for what() and as QString.
 */
#include "platform/runtimeerror.h"

namespace corvane {

RuntimeError::RuntimeError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

} // namespace corvane
