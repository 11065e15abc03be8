#pragma once

#include <QString>
#include <QStringList>

namespace corvane::tool {

// corvane-pool import-official FILE [--db FILE] [--figures DIR] [--replace] [--dry-run]
// [--progress]; args follow the command name. FILE is a release document (PDF, Word) or the pool
// text layout. Prints its own usage and file errors and returns the exit status: 0 all imported,
// 1 some records could not be read (the good ones are stored) or the document cannot be imported
// as it is, 2 a usage error, a refused import or a file that cannot be read or written.
int runImportOfficial(const QStringList &args);

QString ImportOfficialHelp();

} // namespace corvane::tool
