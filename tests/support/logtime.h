#pragma once

#include "study/progresslog.h"

#include <QByteArray>

namespace corvane {

// The moment of a log timestamp such as "2027-01-05T10:00:00Z", for rows written in a test.
inline qint64 At(const char *timestamp)
{
    return LogSeconds(QByteArrayView(timestamp)).value();
}

} // namespace corvane
