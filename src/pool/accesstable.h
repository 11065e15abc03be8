#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace corvane {

// One table of an Access file as text, records in file order. NULL reads as empty text,
// numbers with a decimal point, dates as "YYYY-MM-DD hh:mm:ss", booleans as 0 and 1. The reader
// (src/access) fills it and the store's writer (poolwriter.h) takes it, so it lives here, below
// both.
struct AccessTable
{
    QString name;
    QStringList columns;
    QList<QStringList> rows;
};

// What a conversion of an Access pool did.
struct AccessConversion
{
    QString keptOriginal; // where the Access file now is (in-place conversion), else empty
    int questions = 0;
    int hints = 0;
    bool hadHints = false; // the Access file had a Hints table; without one the pool gets an empty one
};

} // namespace corvane
