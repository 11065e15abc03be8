#pragma once

#include <QString>
#include <QStringList>

namespace corvane::tool {

// corvane-pool progress [--db FILE]: readiness for each element of the pool, from its progress
// log. Reads only. Returns 0; an unreadable pool leaves as FileError, a wrong command line as
// UsageError (exit 2).
int RunProgress(const QStringList &args);

QString ProgressHelp();

} // namespace corvane::tool
