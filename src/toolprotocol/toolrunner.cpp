/*
 * Runs the external pool tool as a child process and turns however it stops into one ToolResult.
 * start() resets the per-run state, creates a fresh QProcess and an optional single-shot time
 * limit. Standard output is cut into lines and fed to TakeToolLine, which fills the report and
 * yields progress steps. A normal exit, crash, failure to start, timeout or cancel all pass
 * through end(), which drains the remaining output and standard error and emits finished() once
 * per run. run() wraps start() in a local event loop for callers that must wait.
 */
#include "toolprotocol/toolrunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <cstring>

namespace corvane {

namespace {

const QString kToolName = QStringLiteral("corvane-pool");

// Drops a trailing carriage return from each line and skips lines that are blank after trimming,
// so "a\r\n\n b" gives "a" and " b".
QStringList linesOf(const QByteArray &bytes)
{
    QStringList lines;
    for (QString line : QString::fromLocal8Bit(bytes).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.trimmed().isEmpty())
            lines << line;
    }
    return lines;
}

} // namespace

QString ToolResult::reason() const
{
    switch (end) {
    case End::FailedToStart:
        // With no error line gathered, a generic message names the tool; otherwise the most recent
        // line stands as the reason.
        return errors.isEmpty() ? QStringLiteral("%1 could not be started").arg(kToolName) : errors.last();
    case End::Crashed: {
        // strsignal is only asked about a positive signal; when there is no name the number is
        // shown instead, so a signal of 0 reads "signal 0".
        const char *name = signal > 0 ? ::strsignal(signal) : nullptr;
        return QStringLiteral("%1 crashed (%2)")
            .arg(kToolName, name ? QString::fromLocal8Bit(name) : QStringLiteral("signal %1").arg(signal));
    }
    case End::TimedOut:
        return QStringLiteral("%1 took too long and was stopped").arg(kToolName);
    case End::Cancelled:
        return QStringLiteral("it was cancelled");
    case End::Finished:
        break;
    }
    // A Finished run falls through to here: the tool's own reported failure wins over the exit
    // status, and status 0 with no reported failure gives an empty reason.
    if (report.failed)
        return report.failed->reason;
    if (exitCode == 0)
        return QString();
    return QStringLiteral("%1 ended with status %2 without saying why").arg(kToolName).arg(exitCode);
}

QString ToolRunner::toolPath()
{
    // Lookup order is the environment variable, then the application's own folder, then the PATH;
    // findExecutable returns an empty string when nothing is found, which start() reports as
    // FailedToStart.
    const QString given = qEnvironmentVariable("CORVANE_POOL_TOOL");
    if (!given.isEmpty())
        return given;
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(kToolName);
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QStandardPaths::findExecutable(kToolName);
}

ToolRunner::ToolRunner(QString tool, QObject *parent)
    : QObject(parent)
    , m_tool(std::move(tool))
{
}

ToolRunner::~ToolRunner()
{
    if (isRunning()) {
        // Disconnecting first keeps the finished() and errorOccurred handlers from calling end()
        // on an object being destroyed; the wait is bounded to five seconds.
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

bool ToolRunner::isRunning() const
{
    // A runner that never started has no process; the Starting state already counts as running.
    return m_process && m_process->state() != QProcess::NotRunning;
}

void ToolRunner::start(const QStringList &arguments, std::chrono::milliseconds timeLimit)
{
    // A start() while a tool runs is ignored, so one runner has at most one run in flight.
    if (isRunning())
        return;
    // Clearing the result, the line buffer and both flags keeps one run's output and end from
    // leaking into the next.
    m_result = ToolResult();
    m_pending.clear();
    m_ending = false;
    m_reported = false;
    if (m_tool.isEmpty()) {
        m_result.errors << QStringLiteral("the program %1 is neither beside Corvane nor on the PATH").arg(kToolName);
        // Reported from the event loop, as every other end is.
        QTimer::singleShot(0, this, [this] { end(ToolResult::End::FailedToStart); });
        return;
    }
    // The previous run's QProcess is deleted only here, so its output stays readable until the
    // next start.
    delete m_process;
    m_process = new QProcess(this);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &ToolRunner::readOutput);
    connect(m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        // A crashed run has no exit code of its own; the value QProcess passes with a crash is
        // kept as the signal instead.
        m_result.exitCode = status == QProcess::NormalExit ? exitCode : -1;
        if (status == QProcess::CrashExit)
            m_result.signal = exitCode;
        end(status == QProcess::NormalExit ? ToolResult::End::Finished : ToolResult::End::Crashed);
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only a failure to start ends the run here; a crash also arrives through finished(),
        // which records it.
        if (error != QProcess::FailedToStart)
            return;
        m_result.errors << QStringLiteral("%1 could not be started: %2").arg(m_tool, m_process->errorString());
        end(ToolResult::End::FailedToStart);
    });
    delete m_limit;
    m_limit = nullptr;
    // A zero or negative limit leaves m_limit null, so the run has no time limit.
    if (timeLimit.count() > 0) {
        m_limit = new QTimer(this);
        m_limit->setSingleShot(true);
        connect(m_limit, &QTimer::timeout, this, [this] {
            if (!isRunning())
                return;
            // m_ending is set before the kill: waitForFinished delivers the resulting crash to
            // end() while it waits, where it is ignored, and TimedOut is reported instead.
            m_ending = true;
            m_process->kill();
            m_process->waitForFinished(5000);
            end(ToolResult::End::TimedOut);
        });
        m_limit->start(timeLimit);
    }
    // --progress always follows the caller's arguments.
    m_process->start(m_tool, QStringList(arguments) << QStringLiteral("--progress"));
}

void ToolRunner::cancel()
{
    if (!isRunning())
        return;
    // As with the time limit, the crash this kill causes is swallowed and Cancelled is reported.
    m_ending = true;
    m_process->kill();
    m_process->waitForFinished(5000);
    end(ToolResult::End::Cancelled);
}

void ToolRunner::readOutput()
{
    // Output accumulates in m_pending, so a chunk that ends mid-line keeps its tail until a later
    // chunk brings the newline.
    m_pending += m_process->readAllStandardOutput();
    qsizetype newline;
    while ((newline = m_pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromLocal8Bit(m_pending.left(newline));
        m_pending.remove(0, newline + 1);
        // Every complete line updates the report; only lines that TakeToolLine returns as progress
        // emit progress().
        if (const std::optional<ProgressLine> step = TakeToolLine(m_result.report, line))
            Q_EMIT progress(step->done, step->total);
    }
}

void ToolRunner::end(ToolResult::End how)
{
    // A kill is followed by QProcess's own finished(): the end that caused it counts, once.
    if (m_reported || (m_ending && how == ToolResult::End::Crashed))
        return;
    // Set before anything else, so a signal arriving while this runs cannot report the run twice.
    m_reported = true;
    if (m_limit)
        m_limit->stop();
    m_result.end = how;
    // No process exists when the tool path was empty. Otherwise the last standard output is
    // drained, and a final line without a newline is still handed to TakeToolLine.
    if (m_process) {
        readOutput();
        if (!m_pending.trimmed().isEmpty())
            TakeToolLine(m_result.report, QString::fromLocal8Bit(m_pending));
        m_pending.clear();
        m_result.errors += linesOf(m_process->readAllStandardError());
    }
    // Only a normal finish keeps the tool's exit code, so succeeded() is false for every other
    // end.
    if (how != ToolResult::End::Finished)
        m_result.exitCode = -1;
    Q_EMIT finished(m_result);
}

ToolResult ToolRunner::run(const QStringList &arguments, std::chrono::milliseconds timeLimit)
{
    // finished() is emitted from the event loop, so this local loop runs until the connected
    // lambda copies the result and quits it.
    QEventLoop loop;
    ToolResult result;
    const QMetaObject::Connection done = connect(this, &ToolRunner::finished, &loop, [&](const ToolResult &r) {
        result = r;
        loop.quit();
    });
    start(arguments, timeLimit);
    loop.exec();
    disconnect(done);
    return result;
}

} // namespace corvane
