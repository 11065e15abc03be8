#include "study/engine.h"

#include "study/progresslog.h"

#include <QDateTime>
#include <QTime>

namespace corvane {

qint64 ExamMoment(const QDate &date)
{
    return QDateTime(date, QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
}

bool ExamDateApplies(const QDate &date, qint64 now)
{
    return date.isValid() && now < ExamMoment(date);
}

namespace {

std::optional<qint64> &fixedClock()
{
    static std::optional<qint64> clock;
    return clock;
}

} // namespace

qint64 WallClockNow()
{
    return fixedClock() ? *fixedClock() : QDateTime::currentSecsSinceEpoch();
}

QString WallClockTimestamp()
{
    return LogTimestamp(QDateTime::fromSecsSinceEpoch(WallClockNow(), Qt::UTC));
}

void SetClockForTesting(std::optional<qint64> now)
{
    fixedClock() = now;
}

} // namespace corvane
