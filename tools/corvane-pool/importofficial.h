#pragma once

#include <QString>
#include <QStringList>

namespace corvane::tool {

// corvane-pool import-official TEXTFILE [--db FILE] [--figures DIR]; args follow the command
// name. Prints its own usage and file errors and returns the exit status: 0 all imported, 1 some
// records could not be read (the good ones are stored), 2 a usage error or a file that cannot be
// read or written.
int runImportOfficial(const QStringList &args);

QString ImportOfficialHelp();

} // namespace corvane::tool
