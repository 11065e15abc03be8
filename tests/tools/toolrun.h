#pragma once

// Runs the built corvane-pool as a process and collects what it printed.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace corvane::test {

struct Run
{
    int exitCode = -1;
    QStringList out;
    QStringList err;
};

inline QStringList lines(const QByteArray &bytes)
{
    QStringList result = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

inline Run runTool(const QStringList &args, const QString &workDir)
{
    QProcess process;
    process.setWorkingDirectory(workDir);
    process.start(QStringLiteral(CORVANE_TOOL_BINARY), args);
    Run run;
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = lines(process.readAllStandardOutput());
    run.err = lines(process.readAllStandardError());
    return run;
}

} // namespace corvane::test
