#include "trainer/toolprocess.h"

#include "platform/dialogs.h"

#include <QEventLoop>
#include <QProgressDialog>

#include <climits>

namespace corvane {

ToolProcess::ToolProcess(QString label, std::chrono::milliseconds timeLimit)
    : m_label(std::move(label))
    , m_timeLimit(timeLimit)
{
}

void ToolProcess::onProgress(std::function<void(qint64, qint64)> progress)
{
    m_progress = std::move(progress);
}

ToolResult ToolProcess::run(const QStringList &arguments, QWidget *parent)
{
    QProgressDialog progress(m_label, QStringLiteral("Cancel"), 0, 0, parent);
    progress.setWindowTitle(QString::fromLatin1(kApplicationTitle));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    progress.setAutoClose(false);
    progress.setAutoReset(false);

    ToolRunner runner;
    QEventLoop loop;
    ToolResult result;
    QObject::connect(&progress, &QProgressDialog::canceled, &runner, &ToolRunner::cancel);
    QObject::connect(&runner, &ToolRunner::progress, &loop, [&](qint64 done, qint64 total) {
        if (total > 0) {
            progress.setMaximum(static_cast<int>(std::min<qint64>(total, INT_MAX)));
            progress.setValue(static_cast<int>(std::min<qint64>(done, INT_MAX)));
        }
        if (m_progress)
            m_progress(done, total);
    });
    QObject::connect(&runner, &ToolRunner::finished, &loop, [&](const ToolResult &ended) {
        result = ended;
        loop.quit();
    });
    runner.start(arguments, m_timeLimit);
    loop.exec();
    return result;
}

} // namespace corvane
