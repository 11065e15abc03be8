#pragma once

#include <QString>
#include <QStringList>

namespace corvane::tool {

// Each command takes the arguments after its name and returns the exit status. Usage and file
// errors leave as UsageError and FileError.
int RunImportText(const QStringList &args);
int RunCheck(const QStringList &args);

QString ImportTextHelp();
QString CheckHelp();

} // namespace corvane::tool
