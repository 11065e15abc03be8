// corvane-pool progress, run as a process: the report, read-only, and its errors.

#include "study/progresslog.h"

#include "../tools/toolrun.h"
#include "studypool.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTest>

using namespace corvane;
using corvane::test::Run;
using corvane::test::runTool;
using corvane::test::StudyPool;

namespace {

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TestProgressTool : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void report();
    void noLogYet();
    void errors_data();
    void errors();
};

void TestProgressTool::report()
{
    StudyPool pool;
    pool.element("E", 50, 2).element("N", 2, 1).element("T", 35, 1).element("G", 1, 1);
    for (const QString &number : StudyPool::numbers("T", 26, 1))
        pool.answer(number, AnswerMode::Exam, true);
    pool.answer("T2F01", AnswerMode::Drill, true);
    pool.answer("N0A01", AnswerMode::Quiz, true);
    pool.answer("E0A01", AnswerMode::Quiz, true).answer("E0A02", AnswerMode::Quiz, true);
    pool.syllabus("E0", "Rules of the Extra class");
    const QByteArray before = fileHash(pool.path());

    const Run run = runTool({"progress"}, pool.folder());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QStringList());
    QStringList expected{
        "Technician (T): 100% ready; 26 of 35 questions known; 26 of 35 needed",
        "  T0 RF Safety: 10 of 10 known",
        "  T1 Commission's Rules: 10 of 10 known",
        "  T2 Operating Procedures: 6 of 10 known",
        "  T3 Radio Wave Propagation: 0 of 5 known",
        "General (G): 0% ready; 0 of 1 questions known; 1 of 1 needed",
        "  G0 RF Safety: 0 of 1 known",
        "Amateur Extra (E): 0% ready; 2 of 100 questions known; 37 of 50 needed",
        "  E0 Rules of the Extra class: 2 of 20 known",
        "  E1 Commission's Rules: 0 of 20 known",
        "  E2 Operating Procedures: 0 of 20 known",
        "  E3 Radio Wave Propagation: 0 of 20 known",
        "  E4 Amateur Radio Practices: 0 of 20 known",
        "Pool N (N): 0% ready; 1 of 2 questions known; 2 of 2 needed",
        "  N0 RF Safety: 1 of 2 known",
    };
    QCOMPARE(run.out, expected);
    QCOMPARE(fileHash(pool.path()), before);
    // --db names the pool from anywhere.
    QCOMPARE(runTool({"progress", "--db", pool.path()}, QDir::tempPath()).out, expected);
}

void TestProgressTool::noLogYet()
{
    StudyPool pool;
    pool.question("A1A01").question("A1B01");
    const QByteArray before = fileHash(pool.path());
    const Run run = runTool({"progress"}, pool.folder());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QStringList({"Pool A (A): 0% ready; 0 of 2 questions known; 2 of 2 needed",
                                   "  A1 Commission's Rules: 0 of 2 known"}));
    QCOMPARE(fileHash(pool.path()), before); // no log table created
}

void TestProgressTool::errors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("file"); // written into the folder first; empty for none
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");
    QTest::newRow("no pool") << QStringList{"progress"} << "" << 2
                             << "corvane-pool: cannot read tolvin2.mdb: the file does not exist";
    QTest::newRow("not a pool") << QStringList{"progress"} << "plain text" << 2
                                << "corvane-pool: cannot read tolvin2.mdb: it is not a question pool database";
    QTest::newRow("stray argument") << QStringList{"progress", "extra"} << "" << 2
                                    << "corvane-pool progress: unexpected argument \"extra\" (see \"corvane-pool progress --help\")";
    QTest::newRow("help") << QStringList{"progress", "--help"} << "" << 0 << "";
}

void TestProgressTool::errors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, file);
    QFETCH(int, exitCode);
    QFETCH(QString, err);
    QTemporaryDir dir;
    if (!file.isEmpty()) {
        QFile pool(dir.filePath("tolvin2.mdb"));
        QVERIFY(pool.open(QIODevice::WriteOnly));
        pool.write(file.toUtf8());
    }
    const Run run = runTool(args, dir.path());
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.err, err.isEmpty() ? QStringList() : QStringList{err});
    if (exitCode == 0)
        QVERIFY(run.out.first().startsWith("Usage: corvane-pool progress"));
}

QTEST_GUILESS_MAIN(TestProgressTool)
#include "tst_progresstool.moc"
