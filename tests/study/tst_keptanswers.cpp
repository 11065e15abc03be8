// Answers the pool does not take at once: rows it refuses for a reason of their own set aside,
// the rest stored in order; a pool moved, deleted or replaced under the session; the retry of
// kept rows; and the file beside the pool that keeps them when Corvane must end.

#include "core/runtimeerror.h"
#include "pool/poolstore.h"
#include "pool/sqlite.h"
#include "study/keptfile.h"
#include "study/progresslog.h"
#include "study/studysession.h"

#include "studypool.h"
#include "support/filehash.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace corvane;
using corvane::test::StudyPool;

namespace {

// testNow is the shared test clock read through onTestClock. init resets it before each test, and
// answer advances it by one second for each row.
qint64 testNow = 0;

StudyModelOptions onTestClock()
{
    StudyModelOptions options;
    options.clock = Clock([] { return testNow; });
    // The clock lambda reads testNow at call time, so the model's "now" follows the test without
    // re-creating the options.
    options.fit = false;
    return options;
}

ProgressRow rowOf(const QString &number, qint64 at)
{
    return {number, at, AnswerMode::Quiz, true, QuestionDigest(StudyPool::fields(number))};
}

QStringList logged(const QString &path)
{
    // Reads the log through a separate read-only connection, so it sees only rows committed to the
    // file, not rows the session still holds.
    SqliteDb db(path, SqliteDb::Mode::ReadOnly);
    QStringList numbers;
    for (const ProgressRow &row : ProgressLog::read(db))
        numbers << row.number;
    return numbers;
}

// The odd pool of the table: a log whose numbers must be unique.
void uniqueNumbers(StudyPool &pool)
{
    // With GNumber UNIQUE, a second row for a number that is already logged is refused. That is a
    // failure of that row alone, unlike a lock held by another program.
    pool.db().exec("CREATE TABLE Progress (GNumber TEXT UNIQUE, AnsweredAt TEXT NOT NULL, Mode TEXT NOT NULL, "
                   "Correct INTEGER NOT NULL, Digest TEXT NOT NULL)");
}

// Records the row; kept, as the windows keep it, when the pool refuses it.
void answer(StudySession &session, const QString &number)
{
    // The pre-increment gives every answered row a distinct, later time.
    const ProgressRow row = rowOf(number, ++testNow);
    try {
        session.record({row});
    } catch (const RuntimeError &) {
        // A refused record throws RuntimeError. Handing the row to keep matches what the windows
        // do, and puts the session's retry logic under test.
        session.keep({row});
    }
}

} // namespace

class TestKeptAnswers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { testNow = 1796000000; }
    void setAside_data();
    void setAside();
    void retriedEveryFiveSeconds();
    void moved_data();
    void moved();
    void keptFile_data();
    void keptFile();
    void keptFileNotOurs();
    void keptWorkStored();
    void timestamps_data();
    void timestamps();
};

void TestKeptAnswers::setAside_data()
{
    // The answers given, "busy" taking a lock another program holds from there on and "free" giving
    // it back; what the log holds then, what was set aside and said, and what was said stored.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("aside");
    QTest::addColumn<int>("keptStored");
    // Trace: T0A01 is stored. The second T0A01 breaks UNIQUE and is set aside. T0A02 is stored.
    // Nothing was ever kept, so keptStored stays at -1, meaning no keptStored signal.
    QTest::newRow("one refused row alone: set aside, the next stored")
        << QStringList{"T0A01", "T0A01", "T0A02"} << QStringList{"T0A01", "T0A02"} << QStringList{"T0A01"} << -1;
    // Trace: T0A01 is stored. While busy, T0A02, T0A01 and T0A03 are kept. After free, recording
    // T0A04 also stores the kept rows: T0A02 and T0A03 go in order, T0A01 is set aside, and the
    // signal reports 2.
    QTest::newRow("refused among kept rows: the others stored in order")
        << QStringList{"T0A01", "busy", "T0A02", "T0A01", "T0A03", "free", "T0A04"}
        << QStringList{"T0A01", "T0A02", "T0A03", "T0A04"} << QStringList{"T0A01"} << 2;
    // A lock refuses every row for the same reason, so all are kept and none set aside. Once free,
    // the next record stores the two kept rows.
    QTest::newRow("a busy pool keeps them all waiting, none set aside")
        << QStringList{"busy", "T0A01", "T0A02", "free", "T0A03"} << QStringList{"T0A01", "T0A02", "T0A03"}
        << QStringList{} << 2;
}

void TestKeptAnswers::setAside()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, log);
    QFETCH(QStringList, aside);
    QFETCH(int, keptStored);
    StudyPool pool;
    pool.element("T", 1, 4);
    uniqueNumbers(pool);
    StudySession session(PoolStore::open(pool.path()), onTestClock());
    // A 10 ms busy timeout makes a write under another connection's lock fail almost at once
    // instead of blocking the test.
    session.store().db().setBusyTimeout(10);
    QSignalSpy setAsideSpy(&session, &StudySession::rowsSetAside);
    QSignalSpy storedSpy(&session, &StudySession::keptStored);
    std::unique_ptr<SqliteDb> other;
    for (const QString &step : steps) {
        if (step == QLatin1String("busy")) {
            // BEGIN IMMEDIATE takes the write lock on the second connection and holds it until
            // ROLLBACK.
            other = std::make_unique<SqliteDb>(pool.path(), SqliteDb::Mode::ReadWrite);
            other->exec("BEGIN IMMEDIATE");
        } else if (step == QLatin1String("free")) {
            other->exec("ROLLBACK");
            other.reset();
        } else {
            answer(session, step);
        }
    }
    QCOMPARE(logged(pool.path()), log);
    QCOMPARE(int(session.kept().size()), 0);
    QStringList setAside;
    for (const ProgressRow &row : session.setAside())
        setAside << row.number;
    QCOMPARE(setAside, aside);
    // Said once, with the numbers, and the reason the pool gave.
    QCOMPARE(setAsideSpy.size(), aside.isEmpty() ? 0 : 1);
    if (!aside.isEmpty()) {
        QCOMPARE(setAsideSpy.first().at(0).toStringList(), aside);
        QVERIFY2(setAsideSpy.first().at(1).toString().contains("UNIQUE"), qPrintable(setAsideSpy.first().at(1).toString()));
    }
    QCOMPARE(storedSpy.size(), keptStored < 0 ? 0 : 1);
    if (keptStored >= 0)
        QCOMPARE(storedSpy.first().at(0).toInt(), keptStored);
    // The model holds every answer given, set aside or not.
    QCOMPARE(session.model().answeredSince(0), int(steps.filter(QRegularExpression("^T")).size()));
}

void TestKeptAnswers::retriedEveryFiveSeconds()
{
    StudyPool pool;
    pool.element("T", 1, 2);
    StudySession session(PoolStore::open(pool.path()), onTestClock());
    session.store().db().setBusyTimeout(10);
    // The retry timer is found by its object name, "keptRetry". It is idle until a row is kept.
    auto *retry = session.findChild<QTimer *>(QStringLiteral("keptRetry"));
    QVERIFY(retry);
    QCOMPARE(retry->interval(), 5000);
    QVERIFY(!retry->isActive());
    QSignalSpy storedSpy(&session, &StudySession::keptStored);
    SqliteDb other(pool.path(), SqliteDb::Mode::ReadWrite);
    other.exec("BEGIN IMMEDIATE");
    answer(session, "T0A01");
    answer(session, "T0A02");
    QCOMPARE(int(session.kept().size()), 2);
    QVERIFY(retry->isActive());
    // A tick while the lock is held keeps them and goes on ticking.
    retry->setInterval(1);
    QTest::qWait(20);
    QCOMPARE(int(session.kept().size()), 2);
    QVERIFY(retry->isActive());
    other.exec("ROLLBACK");
    // QTRY_COMPARE polls until a tick after ROLLBACK stores both rows. The timer then stops
    // because nothing is left kept.
    QTRY_COMPARE(int(session.kept().size()), 0);
    QVERIFY(!retry->isActive());
    QCOMPARE(logged(pool.path()), (QStringList{"T0A01", "T0A02"}));
    QCOMPARE(storedSpy.size(), 1);
    QCOMPARE(storedSpy.first().at(0).toInt(), 2);
}

void TestKeptAnswers::moved_data()
{
    // What happens to the pool file while the session runs, and where the kept answers end up.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("reopened");
    QTest::newRow("renamed away and back") << "renamed back" << true << false;
    QTest::newRow("deleted, another pool put in its place") << "replaced" << true << true;
    QTest::newRow("renamed away, nothing there") << "renamed" << false << false;
    QTest::newRow("deleted, a file that is not a pool in its place") << "not a pool" << false << false;
}

void TestKeptAnswers::moved()
{
    QFETCH(QString, change);
    QFETCH(bool, stored);
    QFETCH(bool, reopened);
    StudyPool pool;
    pool.element("T", 1, 2);
    StudyPool fresh;
    fresh.element("T", 1, 2);
    const QString path = pool.path();
    StudySession session(PoolStore::open(path), onTestClock());
    QSignalSpy reopenedSpy(&session, &StudySession::poolReopened);
    answer(session, "T0A01");
    QCOMPARE(logged(path), QStringList{"T0A01"});

    // With the file renamed, recording at the old path fails with cause Moved. The reason names
    // the pool file, and the row is kept.
    QVERIFY(QFile::rename(path, path + ".away"));
    try {
        session.record({rowOf("T0A02", ++testNow)});
        QFAIL("stored into a file moved away");
    } catch (const RuntimeError &error) {
        QCOMPARE(error.reason(), QStringLiteral("\"tolvin2.mdb\" was moved or replaced while Corvane ran"));
        QCOMPARE(error.cause(), RuntimeError::Cause::Moved);
        session.keep({rowOf("T0A02", testNow)});
    }
    QByteArray notAPool;
    if (change == QLatin1String("renamed back")) {
        QVERIFY(QFile::rename(path + ".away", path));
    } else if (change == QLatin1String("replaced")) {
        QVERIFY(QFile::remove(path + ".away"));
        QVERIFY(QFile::copy(fresh.path(), path));
    } else if (change == QLatin1String("not a pool")) {
        QVERIFY(QFile::remove(path + ".away"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a pool\n");
        file.close();
        notAPool = corvane::test::fileHash(path);
    }
    if (stored) {
        session.retryKept();
        QVERIFY(session.kept().empty());
        // After a replacement, the new pool holds only T0A02. T0A01 was in the deleted file, and
        // poolReopened fires once.
        QCOMPARE(logged(path), change == QLatin1String("replaced") ? QStringList{"T0A02"} : (QStringList{"T0A01", "T0A02"}));
        // Later answers go to the pool at the path.
        answer(session, "T0A01");
        QCOMPARE(logged(path).size(), change == QLatin1String("replaced") ? 2 : 3);
    } else {
        try {
            session.retryKept();
            QFAIL("stored with no pool at the path");
        } catch (const RuntimeError &error) {
            QCOMPARE(error.cause(), RuntimeError::Cause::Moved);
            // With nothing usable at the path, the retry still throws Moved, not a
            // write-protection reason. The kept row stays, and a file that is not a pool is left
            // byte for byte as written.
            QVERIFY(!error.reason().contains("write-protected"));
        }
        QCOMPARE(int(session.kept().size()), 1);
        if (!notAPool.isEmpty())
            QCOMPARE(corvane::test::fileHash(path), notAPool);
    }
    QCOMPARE(reopenedSpy.size(), reopened ? 1 : 0);
}

void TestKeptAnswers::keptFile_data()
{
    QTest::addColumn<QString>("text");
    // Texts with markup, control characters, right-to-left script and a very large size must come
    // back from the kept file unchanged.
    QTest::newRow("lines, tabs and markup") << QStringLiteral("first line\n\tsecond <b>line</b> \"quoted\"\r\n");
    QTest::newRow("right-to-left and control characters") << QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u0001\u001F end");
    QTest::newRow("a million characters") << QString(1000000, QLatin1Char('x'));
}

void TestKeptAnswers::keptFile()
{
    QFETCH(QString, text);
    StudyPool pool;
    // With no kept file beside the pool, ReadKeptWork returns an empty optional rather than empty
    // work.
    QVERIFY(!ReadKeptWork(pool.path()));
    KeptWork first;
    first.answers = {rowOf("T0A01", 1796000000), {"T0A02", 1796000060, AnswerMode::Learn, false, "digest"}};
    first.texts = {{KeptText::Kind::Hint, "T0A01", text}};
    SaveKeptWork(pool.path(), first);
    KeptWork second;
    second.answers = {rowOf("T0A03", 1796000120)};
    second.texts = {{KeptText::Kind::Note, "T0A03", "a note"}};
    // A second end before any start took the first in: both kept, in order.
    SaveKeptWork(pool.path(), second);
    const std::optional<KeptWork> read = ReadKeptWork(pool.path());
    QVERIFY(read);
    QCOMPARE(int(read->answers.size()), 3);
    QCOMPARE(read->answers[1].number, QStringLiteral("T0A02"));
    QCOMPARE(read->answers[1].at, qint64(1796000060));
    QCOMPARE(read->answers[1].mode, AnswerMode::Learn);
    QCOMPARE(read->answers[1].correct, false);
    QCOMPARE(read->answers[1].digest, QStringLiteral("digest"));
    QCOMPARE(read->answers[2].number, QStringLiteral("T0A03"));
    QCOMPARE(int(read->texts.size()), 2);
    QCOMPARE(read->texts[0].kind, KeptText::Kind::Hint);
    QCOMPARE(read->texts[0].text, text);
    QCOMPARE(read->texts[1].kind, KeptText::Kind::Note);
    // KeptWorkCount sums answers and texts by kind across both saves.
    QCOMPARE(KeptWorkCount(*read), QStringLiteral("3 answers, a hint and a note"));
    RemoveKeptWork(pool.path());
    QVERIFY(!ReadKeptWork(pool.path()));
}

void TestKeptAnswers::keptFileNotOurs()
{
    StudyPool pool;
    // A file at the kept path that this code did not write cannot be read. Saving over it throws
    // instead of replacing its unknown contents.
    QFile file(KeptFilePath(pool.path()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\"answers\": []}");
    file.close();
    QVERIFY_THROWS_EXCEPTION(RuntimeError, ReadKeptWork(pool.path()));
    // Never overwritten with ours: what it holds is not known.
    QVERIFY_THROWS_EXCEPTION(RuntimeError, SaveKeptWork(pool.path(), {{rowOf("T0A01", 1)}, {}}));
}

void TestKeptAnswers::keptWorkStored()
{
    StudyPool pool;
    pool.element("T", 1, 2);
    // The pool starts with a hint for T0A01 and one answer, for T0A02.
    pool.db().exec("INSERT INTO Hints (GN, hints) VALUES ('T0A01', 'old hint')");
    pool.answer("T0A02", AnswerMode::Quiz, true, "2026-11-01T10:00:00Z");
    StudySession session(PoolStore::open(pool.path()), onTestClock());
    KeptWork work;
    work.answers = {rowOf("T0A01", testNow - 60)};
    work.texts = {{KeptText::Kind::Hint, "T0A01", "typed hint"}, {KeptText::Kind::Note, "T0A02", "my note"}};
    // Kept answers are appended after the existing log. The typed hint replaces the old one, and
    // the note is stored as a Hints row for T0A02.
    session.storeKeptWork(work);
    QCOMPARE(logged(pool.path()), (QStringList{"T0A02", "T0A01"}));
    const auto store = PoolStore::open(pool.path());
    QStringList hints;
    for (const std::int64_t rowid : store->rowids(HintsTable()))
        hints << store->record(HintsTable(), rowid)->join('=');
    QCOMPARE(hints, (QStringList{"T0A01=typed hint", "T0A02=my note"}));
    QCOMPARE(session.model().answeredSince(0), 2);
}

void TestKeptAnswers::timestamps_data()
{
    // The log's times are written by arithmetic, which also works on the way out of a program
    // that exit() ends; they read as QDateTime writes them.
    QTest::addColumn<qint64>("seconds");
    // The values span zero, negative seconds and distant positive values, so both directions of
    // the arithmetic are covered.
    for (const qint64 seconds : {qint64(0), qint64(-1), qint64(951782400), qint64(951868799), qint64(1796000000),
                                 qint64(4102444800), qint64(253402300799), qint64(-62135596800)})
        QTest::addRow("%lld", static_cast<long long>(seconds)) << seconds;
}

void TestKeptAnswers::timestamps()
{
    QFETCH(qint64, seconds);
    // LogTimestamp must match QDateTime's UTC text with a trailing "Z", and LogSeconds must turn
    // that text back into the same seconds.
    const QString written = LogTimestamp(seconds);
    QCOMPARE(written, QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString("yyyy-MM-ddTHH:mm:ss") + "Z");
    QCOMPARE(LogSeconds(written.toLatin1()), std::optional<qint64>(seconds));
}

QTEST_MAIN(TestKeptAnswers)
#include "tst_keptanswers.moc"
