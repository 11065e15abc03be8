#pragma once

#include "toolprotocol/toollines.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>

class QTimer;

namespace corvane {

// How a run of the maker's tool ended, and what it said.
struct ToolResult
{
    enum class End { Finished, FailedToStart, Crashed, TimedOut, Cancelled };
    End end = End::Finished;
    int exitCode = -1; // the tool's own status when it finished
    int signal = 0;    // the signal that ended a crashed tool
    ToolReport report;  // its standard output
    QStringList errors; // its standard error, line by line

    bool succeeded() const { return end == End::Finished && exitCode == 0; }
    // Why the run failed, in words for the student, without a final full stop: the tool's own
    // reason when it gave one, else what ended it.
    QString reason() const;
};

// Runs corvane-pool in a child process, so that nothing it does (a library looping on a damaged
// file, a crash) can hold or end the trainer. The arguments get --progress, so the tool prints
// its typed lines; progress() follows them, finished() comes once.
class ToolRunner : public QObject
{
    Q_OBJECT
public:
    // The tool: $CORVANE_POOL_TOOL when set, else corvane-pool beside the program, else on
    // PATH; empty when there is none.
    static QString toolPath();

    explicit ToolRunner(QString tool = toolPath(), QObject *parent = nullptr);
    ~ToolRunner() override;

    // Starts the tool; a time limit of zero means none.
    void start(const QStringList &arguments, std::chrono::milliseconds timeLimit = {});
    // Kills a running tool: finished() follows with End::Cancelled.
    void cancel();
    bool isRunning() const;

    // Runs the tool and waits for it without a window (a dry run, which only reads).
    ToolResult run(const QStringList &arguments, std::chrono::milliseconds timeLimit);

Q_SIGNALS:
    void progress(qint64 done, qint64 total);
    void finished(const corvane::ToolResult &result);

private:
    void readOutput();
    void end(ToolResult::End end);

    QString m_tool;
    QProcess *m_process = nullptr;
    QTimer *m_limit = nullptr;
    QByteArray m_pending;
    ToolResult m_result;
    bool m_ending = false;   // killed on purpose: its crash is no crash
    bool m_reported = false; // finished() was emitted for this run
};

} // namespace corvane

Q_DECLARE_METATYPE(corvane::ToolResult)
