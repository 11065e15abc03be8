/*
 * Runs a writer child in the given folder, reads its output line by line, and kills it after a
 * random number of reported writes plus a random pause no longer than one write takes. The seed
 * comes from CORVANE_CRASH_SEED when it parses as a number, else from the global generator, and
 * seeds the harness's own generator, so a replayed seed repeats the same draws.
 */
#include "support/crashharness.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <chrono>
#include <thread>

namespace corvane::test {

quint32 CrashSeed()
{
    bool given = false;
    const quint32 seed = qEnvironmentVariable("CORVANE_CRASH_SEED").toUInt(&given);
    return given ? seed : QRandomGenerator::global()->generate();
}

QString SeedNote(quint32 seed)
{
    return QStringLiteral("seed %1 (CORVANE_CRASH_SEED=%1 replays it)").arg(seed);
}

CrashHarness::CrashHarness(const QString &folder, const QString &journal, qint64 writeTime)
    : m_folder(folder)
    , m_journal(journal)
    , m_seed(CrashSeed())
    , m_random(m_seed)
    , m_writeTime(writeTime)
{
}

void CrashHarness::killDuringWrite(const QString &program, const QStringList &arguments,
                                   quint32 writesBelow,
                                   const std::function<void(const QString &line)> &take,
                                   const QString &context)
{
    QProcess child;
    child.setWorkingDirectory(m_folder);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, arguments);
    QVERIFY2(child.waitForStarted(), qPrintable(context));

    // Draws from 0 to writesBelow-1, and the loop waits for that many write lines after the ready
    // line; a draw of 3 means four lines in all.
    const int waitFor = static_cast<int>(m_random.bounded(writesBelow));
    QElapsedTimer sinceReady;
    int lines = 0;
    QByteArray pending;
    auto readLines = [&] {
        pending += child.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            take(line);
            if (++lines == 1)
                sinceReady.start();
        }
    };
    while (lines < waitFor + 1 && child.state() == QProcess::Running) {
        child.waitForReadyRead(30000);
        readLines();
    }
    if (lines > 1)
        m_writeTime = sinceReady.nsecsElapsed() / 1000 / (lines - 1);
    std::this_thread::sleep_for(std::chrono::microseconds(m_random.bounded(quint64(m_writeTime) + 1)));
    child.kill();
    QVERIFY2(child.waitForFinished(30000), qPrintable(context));
    readLines();
    // A non-empty journal after the kill counts as a kill that landed inside a transaction.
    if (QFile::exists(m_journal) && QFileInfo(m_journal).size() > 0)
        ++m_midTransaction;
}

} // namespace corvane::test
