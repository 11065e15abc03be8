/*
 * Runs an external pool tool to import an official question document into a pool. preview() runs
 * the tool synchronously as a dry run, waits up to a timeout and parses its standard output with
 * ParseOfficialPreview. start() runs it asynchronously with --replace and --progress. readOutput
 * turns progress lines into progress signals and keeps other lines as a report. done() emits
 * finished with that report, the standard-error lines and whether cancel() stopped the run; only
 * one run goes at a time.
 */
#include "trainer/officialimport.h"

#include "trainer/toolprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace corvane {

namespace {

const QString kToolName = QStringLiteral("corvane-pool");

// Splits on newlines and drops a trailing carriage return so CRLF output still matches the
// patterns, then removes empty lines; for example "a\r\n\r\nb\n" gives ["a", "b"].
QStringList linesOf(const QByteArray &bytes)
{
    QStringList lines = QString::fromLocal8Bit(bytes).split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    lines.removeAll(QString());
    return lines;
}

} // namespace

// The first line must match the element pattern or nothing is returned. A second line is optional,
// but when present it must match the replaces pattern or the whole preview is rejected; later
// lines are ignored. With one line, held, added, changed and gone keep OfficialPreview's defaults.
std::optional<OfficialPreview> ParseOfficialPreview(const QStringList &lines)
{
    static const QRegularExpression holds(QStringLiteral(
        "^element (\\S); (\\d+) questions?; (\\d+) figures?; (\\d+) groups?$"));
    static const QRegularExpression replaces(QStringLiteral(
        "^replaces (\\d+) questions?: (\\d+) new, (\\d+) changed, (\\d+) gone$"));
    if (lines.isEmpty())
        return std::nullopt;
    const QRegularExpressionMatch first = holds.match(lines.first());
    if (!first.hasMatch())
        return std::nullopt;
    OfficialPreview preview;
    // The capture is exactly one non-space character, so at(0) is all of it.
    preview.element = first.captured(1).at(0);
    preview.questions = first.captured(2).toInt();
    preview.figures = first.captured(3).toInt();
    preview.groups = first.captured(4).toInt();
    if (lines.size() > 1) {
        const QRegularExpressionMatch second = replaces.match(lines.at(1));
        if (!second.hasMatch())
            return std::nullopt;
        preview.held = second.captured(1).toInt();
        preview.added = second.captured(2).toInt();
        preview.changed = second.captured(3).toInt();
        preview.gone = second.captured(4).toInt();
    }
    return preview;
}

OfficialImport::OfficialImport(const QString &toolPath, QObject *parent)
    : QObject(parent), m_tool(toolPath)
{
}

OfficialImport::~OfficialImport()
{
    // Disconnecting before the kill keeps done() and the error handler from running on an object
    // being destroyed; the wait is capped at five seconds.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

QString OfficialImport::DefaultToolPath()
{
    return ToolProcess::toolPath();
}

QStringList OfficialImport::arguments(const QString &document, const QString &pool) const
{
    return {QStringLiteral("import-official"), document, QStringLiteral("--db"), pool};
}

std::optional<OfficialPreview> OfficialImport::preview(const QString &document, const QString &pool,
                                                       QString *error, int timeoutMs)
{
    const auto fail = [&](const QString &why) {
        // The reason is written only when the caller passed somewhere to put it.
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Unlike start(), which falls back to the bare tool name, preview refuses an empty tool path.
    if (m_tool.isEmpty())
        return fail(QStringLiteral("%1 was found neither beside the trainer nor on PATH").arg(kToolName));
    QProcess process;
    process.start(m_tool, arguments(document, pool) << QStringLiteral("--dry-run"));
    if (!process.waitForStarted())
        return fail(QStringLiteral("%1 cannot be started: %2").arg(m_tool, process.errorString()));
    if (!process.waitForFinished(timeoutMs)) {
        // The process is killed and then reaped before the timeout is reported.
        process.kill();
        process.waitForFinished();
        return fail(QStringLiteral("reading %1 took too long").arg(QDir::toNativeSeparators(document)));
    }
    const QStringList errors = linesOf(process.readAllStandardError());
    if (process.exitStatus() == QProcess::CrashExit)
        return fail(QStringLiteral("%1 while reading the document").arg(CrashDescription(process.exitCode())));
    if (process.exitCode() != 0)
        return fail(errors.isEmpty() ? QStringLiteral("%1 ended without saying why").arg(kToolName)
                                     : errors.last());
    const std::optional<OfficialPreview> preview = ParseOfficialPreview(linesOf(process.readAllStandardOutput()));
    if (!preview)
        return fail(QStringLiteral("%1 gave an answer that this trainer does not understand").arg(kToolName));
    return preview;
}

void OfficialImport::start(const QString &document, const QString &pool)
{
    if (isRunning())
        return;
    // Reached only when no run is active, so deleting the previous process is allowed; clearing
    // the buffers keeps one run's report out of the next.
    delete m_process;
    m_process = new QProcess(this);
    m_pending.clear();
    m_report.clear();
    m_cancelled = false;
    connect(m_process, &QProcess::readyReadStandardOutput, this, &OfficialImport::readOutput);
    connect(m_process, &QProcess::finished, this, &OfficialImport::done);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only FailedToStart is reported here, because QProcess emits no finished signal for a
        // process that never started.
        if (error == QProcess::FailedToStart)
            Q_EMIT finished(-1, {}, {QStringLiteral("%1 cannot be started: %2").arg(m_tool, m_process->errorString())},
                            false);
    });
    m_process->start(m_tool.isEmpty() ? kToolName : m_tool,
                     arguments(document, pool) << QStringLiteral("--replace") << QStringLiteral("--progress"));
}

void OfficialImport::cancel()
{
    if (!isRunning())
        return;
    // The flag is set before the kill, so done() marks the run cancelled and adds no crash
    // description for it.
    m_cancelled = true;
    m_process->kill();
}

bool OfficialImport::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

void OfficialImport::readOutput()
{
    // Output arrives in arbitrary chunks; an incomplete last line waits in m_pending until its
    // newline arrives.
    m_pending += m_process->readAllStandardOutput();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromLocal8Bit(m_pending.left(end)).trimmed();
        m_pending.remove(0, end + 1);
        const QStringList parts = line.split(QLatin1Char(' '));
        // "progress 3 10" emits progress(3, 10); a malformed "progress x 10" falls through and
        // becomes a report line.
        if (parts.size() == 3 && parts.first() == QLatin1String("progress")) {
            bool doneOk = false;
            bool totalOk = false;
            const int doneSteps = parts.at(1).toInt(&doneOk);
            const int total = parts.at(2).toInt(&totalOk);
            if (doneOk && totalOk) {
                Q_EMIT progress(doneSteps, total);
                continue;
            }
        }
        if (!line.isEmpty())
            m_report << line;
    }
}

void OfficialImport::done(int exitCode, QProcess::ExitStatus status)
{
    readOutput();
    // Output left without a final newline still becomes the last report line.
    if (!m_pending.trimmed().isEmpty())
        m_report << QString::fromLocal8Bit(m_pending).trimmed();
    m_pending.clear();
    QStringList errors = linesOf(m_process->readAllStandardError());
    if (status == QProcess::CrashExit && !m_cancelled)
        errors << CrashDescription(exitCode);
    // A crashed or killed run reports exit code -1.
    Q_EMIT finished(status == QProcess::NormalExit ? exitCode : -1, m_report, errors, m_cancelled);
}

} // namespace corvane
