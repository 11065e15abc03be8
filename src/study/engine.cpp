#include "study/engine.h"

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

} // namespace corvane
