#pragma once

// Kills a writer child at random moments, for the tests that look at what a killed writer
// leaves behind. The child prints a first line when it is ready and then one line as soon as
// each write has returned.

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <functional>

namespace corvane::test {

// The seed of a test that kills at random moments: CORVANE_CRASH_SEED, to replay a run that
// failed, else a new one. Every failure message names it.
quint32 CrashSeed();
// "seed 123 (CORVANE_CRASH_SEED=123 replays it)"
QString SeedNote(quint32 seed);

class CrashHarness
{
public:
    // `folder` is the children's working directory, `journal` the rollback journal beside the
    // pool; `writeTime` a first guess, in microseconds, of how long a reported write takes.
    CrashHarness(const QString &folder, const QString &journal, qint64 writeTime);

    // Runs one child and kills it after a random number, below `writesBelow`, of the writes it
    // reports and a random pause as long as a write takes: the kill lands anywhere in a write,
    // before, inside or after its transaction. Every line the child printed goes to `take`.
    // Failures fail the running test: callers ask QTest::currentTestFailed() after it.
    void killDuringWrite(const QString &program, const QStringList &arguments, quint32 writesBelow,
                         const std::function<void(const QString &line)> &take, const QString &context);

    quint32 seed() const { return m_seed; }
    QString seedNote() const { return SeedNote(m_seed); }
    // Whether another kill is due: `kills` of them, and beyond, up to `most` times as many, until
    // one has landed inside a transaction, without which the test proves little.
    bool wantsKill(int run, int kills, int most = 5) const
    {
        return run < kills || (m_midTransaction == 0 && run < most * kills);
    }
    // Kills that left a hot rollback journal: the kill came inside a transaction.
    int midTransaction() const { return m_midTransaction; }

private:
    QString m_folder;
    QString m_journal;
    quint32 m_seed;
    QRandomGenerator m_random;
    qint64 m_writeTime; // microseconds, measured as the children report
    int m_midTransaction = 0;
};

} // namespace corvane::test
