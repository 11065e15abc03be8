#pragma once

#include <QString>
#include <QStringList>

namespace corvane::tool {

// corvane-pool import-access ACCESSFILE [--db FILE]: args are those after the command name.
// Returns 0 when converted, 1 when the conversion failed (the reason on stderr); a wrong
// command line leaves as UsageError (exit 2).
int runImportAccess(const QStringList &args);

QString importAccessHelp();

} // namespace corvane::tool
