/*
 * Gives the time from a source handed in when there is one, otherwise from the system clock.
 */
#include "core/clock.h"

#include <QDateTime>

namespace corvane {

Clock Clock::fixed(qint64 at)
{
    return Clock([at] { return at; });
}

qint64 Clock::now() const
{
    return m_source ? m_source() : SystemNow();
}

qint64 SystemNow()
{
    return QDateTime::currentSecsSinceEpoch();
}

} // namespace corvane
