#pragma once

#include <QString>
#include <QStringList>

namespace corvane::tool {

// generate N [--db FILE] [--text FILE]: a made-up pool of N questions for measuring the
// trainer and the tool on large pools.
int RunGenerate(const QStringList &args);
QString GenerateHelp();

} // namespace corvane::tool
