#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

class QWidget;

namespace corvane {

// What a run of the maker's tool gave.
struct ToolRun
{
    enum class End { Finished, FailedToStart, TimedOut, Cancelled, Crashed };
    End end = End::Finished;
    int exitCode = -1;
    int signal = 0; // the signal that ended it (Crashed)
    QStringList out; // lines of standard output
    QStringList err; // lines of standard error
};

// "corvane-pool crashed (Segmentation fault)": the tool ended by that signal.
QString CrashDescription(int signal);

// Runs corvane-pool in a child process, so that nothing it does (a library looping on a
// damaged file, say) can hold the trainer: a progress box with Cancel shows while it runs, and
// the child is killed on Cancel or when the time limit passes.
class ToolProcess
{
public:
    // The tool: $CORVANE_POOL_TOOL when set, else corvane-pool beside the trainer, else on PATH;
    // empty when there is none.
    static QString toolPath();

    ToolProcess(QString label, std::chrono::milliseconds timeLimit);
    // Called with each "progress DONE TOTAL" line the tool prints (--progress).
    void onProgress(std::function<void(qint64 done, qint64 total)> progress);
    ToolRun run(const QStringList &arguments, QWidget *parent);

private:
    QString m_label;
    std::chrono::milliseconds m_timeLimit;
    std::function<void(qint64, qint64)> m_progress;
};

} // namespace corvane
