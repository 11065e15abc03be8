#include "study/engine.h"

#include <QDateTime>
#include <QTime>

namespace corvane {

qint64 ExamMoment(const QDate &date)
{
    return QDateTime(date, QTime(12, 0)).toSecsSinceEpoch();
}

qint64 ExamDayEnd(const QDate &date)
{
    // Midnight after it; a zone that skips midnight on that day starts the day at its first hour.
    return QDateTime(date.addDays(1).startOfDay()).toSecsSinceEpoch();
}

bool ExamDateApplies(const QDate &date, qint64 now)
{
    return date.isValid() && now < ExamDayEnd(date);
}

} // namespace corvane
