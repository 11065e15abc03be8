/*
 * Runs corvane-pool as a child process inside a nested QEventLoop: the caller waits, while the
 * window still repaints and the progress dialog's Cancel works. Standard output is kept whole for
 * the result and also split into lines as it arrives, so "progress DONE TOTAL" lines move the
 * dialog and reach the onProgress callback. A single-shot timer and Cancel both kill the child,
 * and result.end records which of them came first. The loop ends on the process's finished signal
 * or on a start failure; the remaining output and standard error are then read, and the exit
 * status is mapped to exitCode, end and signal.
 */
#include "trainer/toolprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTimer>

#include <cstring>

namespace corvane {

namespace {
// Only trailing blank lines (left by a final newline) are dropped; blank lines inside stay.
// Example: "a\n\nb\n" gives ["a", "", "b"].
QStringList linesOf(const QByteArray &bytes)
{
    QStringList lines = QString::fromLocal8Bit(bytes).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}
} // namespace

QString CrashDescription(int signal)
{
    // A signal of 0 or below, or one strsignal has no name for, is shown as "signal N".
    const char *name = signal > 0 ? ::strsignal(signal) : nullptr;
    return QStringLiteral("corvane-pool crashed (%1)")
        .arg(name ? QString::fromLocal8Bit(name) : QStringLiteral("signal %1").arg(signal));
}

QString ToolProcess::toolPath()
{
    // The environment variable wins; findExecutable gives an empty string when nothing is on PATH,
    // and run() then reports FailedToStart.
    const QString given = qEnvironmentVariable("CORVANE_POOL_TOOL");
    if (!given.isEmpty())
        return given;
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("corvane-pool"));
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QStandardPaths::findExecutable(QStringLiteral("corvane-pool"));
}

ToolProcess::ToolProcess(QString label, std::chrono::milliseconds timeLimit)
    : m_label(std::move(label))
    , m_timeLimit(timeLimit)
{
}

void ToolProcess::onProgress(std::function<void(qint64, qint64)> progress)
{
    m_progress = std::move(progress);
}

ToolRun ToolProcess::run(const QStringList &arguments, QWidget *parent)
{
    ToolRun result;
    const QString tool = toolPath();
    if (tool.isEmpty()) {
        result.end = ToolRun::End::FailedToStart;
        result.err << QStringLiteral("the program corvane-pool is neither beside Corvane nor on the PATH");
        return result;
    }

    QProcess process;
    // Minimum and maximum both 0 make a busy indicator until the first progress line sets a
    // maximum.
    QProgressDialog progress(m_label, QStringLiteral("Cancel"), 0, 0, parent);
    progress.setWindowTitle(QStringLiteral("Corvane"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    // With both off, reaching the maximum neither hides nor resets the dialog; it stays until the
    // child ends.
    progress.setAutoClose(false);
    progress.setAutoReset(false);

    QEventLoop loop;
    QByteArray out;
    QByteArray pendingLine;
    QTimer limit;
    limit.setSingleShot(true);
    // A timeout overrides any earlier end; the kill makes finished arrive, which quits the loop.
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        result.end = ToolRun::End::TimedOut;
        process.kill();
    });
    // A Cancel that comes after a timeout leaves TimedOut in place.
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&] {
        if (result.end == ToolRun::End::Finished)
            result.end = ToolRun::End::Cancelled;
        process.kill();
    });
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
        const QByteArray chunk = process.readAllStandardOutput();
        out += chunk;
        // pendingLine holds only the unfinished last line between chunks, while out keeps
        // everything.
        pendingLine += chunk;
        qsizetype newline;
        while ((newline = pendingLine.indexOf('\n')) >= 0) {
            const QList<QByteArray> words = pendingLine.left(newline).split(' ');
            pendingLine.remove(0, newline + 1);
            // Only lines of exactly three space-separated words starting with "progress" count:
            // "progress 12 411" sets the maximum to 411 and the value to 12.
            if (words.size() == 3 && words.at(0) == "progress") {
                const qint64 done = words.at(1).toLongLong();
                const qint64 total = words.at(2).toLongLong();
                // A zero or unparsable total leaves the busy indicator, but the callback still
                // gets both numbers; QProgressDialog takes int, so both are clamped to INT_MAX.
                if (total > 0) {
                    progress.setMaximum(static_cast<int>(std::min<qint64>(total, INT_MAX)));
                    progress.setValue(static_cast<int>(std::min<qint64>(done, INT_MAX)));
                }
                if (m_progress)
                    m_progress(done, total);
            }
        }
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // Only FailedToStart ends the loop here; other errors are followed by finished.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            result.end = ToolRun::End::FailedToStart;
            result.err << QStringLiteral("%1 could not be started: %2").arg(tool, process.errorString());
            loop.quit();
        }
    });

    process.start(tool, arguments);
    limit.start(m_timeLimit);
    // When start() has already reported its failure, the loop is not entered at all.
    if (result.end != ToolRun::End::FailedToStart)
        loop.exec();
    limit.stop();
    // Reached after a start failure or an early quit: the child is killed and waited for up to 5 s
    // before its output is read.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
    out += process.readAllStandardOutput();
    result.out = linesOf(out);
    result.err += linesOf(process.readAllStandardError());
    // -1 for any crash exit, including a kill after Cancel or the time limit.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Only a crash nobody asked for counts as Crashed; the exit code Qt reports is taken as the
    // signal.
    if (process.exitStatus() == QProcess::CrashExit && result.end == ToolRun::End::Finished) {
        result.end = ToolRun::End::Crashed;
        result.signal = process.exitCode();
    }
    return result;
}

} // namespace corvane
