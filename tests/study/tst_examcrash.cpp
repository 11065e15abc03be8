// A trainer killed while it writes a finished exam's rows leaves all of them or none: the child
// (tests/study/examwriter.cpp) reports each exam as soon as its rows are stored, and after every
// SIGKILL the pool is opened and its progress log counted.

#include "pool/poolstore.h"
#include "pool/sqlite.h"
#include "study/progresslog.h"
#include "support/crashharness.h"
#include "support/poolfixture.h"

#include <QTest>

using namespace corvane;
using corvane::test::CrashHarness;
using corvane::test::PoolFixture;

class TestExamCrash : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void killedWhileWritingAnExam();
};

void TestExamCrash::killedWhileWritingAnExam()
{
#if defined(__SANITIZE_ADDRESS__)
    const int kills = 12;
#else
    const int kills = 40;
#endif
    constexpr int kGroups = 35;
    PoolFixture pool;
    {
        Transaction transaction(pool.store()->db());
        for (int g = 0; g < kGroups; ++g) {
            const QString group = QStringLiteral("T%1%2").arg(g / 10).arg(QChar(QLatin1Char('A').unicode() + g % 10));
            pool.question(group + QStringLiteral("01"), QStringLiteral("2"));
            pool.question(group + QStringLiteral("02"), QStringLiteral("3"));
        }
        transaction.commit();
    }
    // A write is a whole exam: the kill lands anywhere in one, drawing, answering or writing
    // its rows.
    CrashHarness harness(pool.folder(), pool.path() + QStringLiteral("-journal"), 20000);
    int reportedExams = 0;
    int unreported = 0;
    int run = 0;
    // About one kill in twenty lands inside an exam's transaction: up to twenty times the kills
    // before the test gives up on one.
    for (; harness.wantsKill(run, kills, 20); ++run) {
        const QString context = QStringLiteral("run %1, %2").arg(run).arg(harness.seedNote());
        const auto take = [&](const QString &line) {
            if (line.startsWith(QLatin1String("exam "))) {
                QCOMPARE(line.section(QLatin1Char(' '), 2), QString::number(kGroups));
                ++reportedExams;
            } else {
                QVERIFY2(line == QLatin1String("ready"), qPrintable(context + QStringLiteral(": ") + line));
            }
        };
        harness.killDuringWrite(QStringLiteral(CORVANE_EXAM_WRITER), QStringList(), 3, take, context);
        if (QTest::currentTestFailed())
            return;

        const auto store = PoolStore::open(pool.path());
        Statement check(store->db(), QStringLiteral("PRAGMA integrity_check"));
        QVERIFY(check.step());
        QCOMPARE(check.text(0), QStringLiteral("ok"));
        const std::vector<ProgressRow> rows = ProgressLog::read(store->db());
        // Whole exams only, each one row per question, all of one moment.
        QVERIFY2(rows.size() % kGroups == 0, qPrintable(context + QStringLiteral(": %1 rows").arg(rows.size())));
        for (size_t first = 0; first < rows.size(); first += kGroups) {
            for (size_t i = first; i < first + kGroups; ++i) {
                QCOMPARE(rows[i].mode, AnswerMode::Exam);
                QCOMPARE(rows[i].at, rows[first].at);
                QCOMPARE(rows[i].number.left(3), rows[i - first].number.left(3));
            }
        }
        const int stored = static_cast<int>(rows.size()) / kGroups;
        // Every reported exam is stored; at most the one under way at each kill besides.
        QVERIFY2(stored >= reportedExams, qPrintable(context));
        QVERIFY2(stored <= reportedExams + run + 1, qPrintable(context));
        unreported = stored - reportedExams;
    }
    qInfo("%d kills, %d exams reported, %d kills left a hot rollback journal, %d unreported exams "
          "found stored (%s)",
          run, reportedExams, harness.midTransaction(), unreported, qPrintable(harness.seedNote()));
    QVERIFY2(harness.midTransaction() > 0,
             qPrintable(QStringLiteral("no kill of %1 landed inside a transaction, %2").arg(run).arg(harness.seedNote())));
}

QTEST_GUILESS_MAIN(TestExamCrash)
#include "tst_examcrash.moc"
