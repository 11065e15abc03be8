#pragma once

#include "toolprotocol/toolrunner.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

class QWidget;

namespace corvane {

// Runs the maker's tool and waits for it, with a progress box and Cancel over the window (shown
// once the run takes longer than a moment); the tool is killed on Cancel or when the time limit
// passes.
class ToolProcess
{
public:
    ToolProcess(QString label, std::chrono::milliseconds timeLimit);
    // Called with each progress line the tool prints.
    void onProgress(std::function<void(qint64 done, qint64 total)> progress);
    ToolResult run(const QStringList &arguments, QWidget *parent);

private:
    QString m_label;
    std::chrono::milliseconds m_timeLimit;
    std::function<void(qint64, qint64)> m_progress;
};

} // namespace corvane
