// A pool file is data, never code: a pool whose tables are views or carry triggers is refused at
// open with nothing changed; a trigger or a view another program adds later cannot act through
// the program's statements; a pipe or a device given as the pool is refused before it is opened.

#include "support/filehash.h"
#include "core/runtimeerror.h"
#include "pool/poolschema.h"
#include "pool/poolstore.h"
#include "pool/progresstable.h"
#include "pool/sqlite.h"
#include "support/poolfixture.h"

#include <QFile>
#include <QTest>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace corvane;
using namespace corvane::test;

namespace {

// Returns count(*) of the named table, or -1 when the statement yields no row; the name is pasted
// into the SQL text, so callers pass only fixed literal names.
std::int64_t count(SqliteDb &db, const char *table)
{
    Statement query(db, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)));
    return query.step() ? query.integer(0) : -1;
}

// Rows that need a Progress table create it from this text before adding their own trigger, so the
// trigger has a real table to attach to.
const char *kProgress = "CREATE TABLE Progress (GNumber TEXT NOT NULL, AnsweredAt TEXT NOT NULL, Mode TEXT NOT NULL, "
                        "Correct INTEGER NOT NULL, Digest TEXT NOT NULL);";

// The one answer that addedLater stores before the schema changes, so Progress holds exactly one
// row; oneRowAnAnswer passes it twice in one call.
const ProgressRecord kAnswer{QStringLiteral("G1A01"), QStringLiteral("2026-12-01T10:00:00Z"), QStringLiteral("learn"),
                             true, QStringLiteral("d")};

} // namespace

class TestSchemaCode : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void refusedAtOpen_data();
    void refusedAtOpen();
    void addedLater_data();
    void addedLater();
    void oneRowAnAnswer();
    void notARegularFile();
};

void TestSchemaCode::refusedAtOpen_data()
{
    // Each row is SQL run on a fresh fixture pool and the exact reason that both PoolStore::open
    // and CheckSchemaRunsNoCode must give.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("reason");
    const QString progress = QLatin1String(kProgress);
    QTest::newRow("a trigger that ignores an answer")
        << progress + "CREATE TRIGGER keep BEFORE INSERT ON Progress BEGIN SELECT RAISE(IGNORE); END;"
        << "its table Progress carries a trigger (keep), which could change or undo what Corvane writes";
    QTest::newRow("a trigger that wipes the questions")
        << progress + "CREATE TRIGGER wipe AFTER INSERT ON Progress BEGIN DELETE FROM pool; END;"
        << "its table Progress carries a trigger (wipe), which could change or undo what Corvane writes";
    QTest::newRow("Progress a view with an INSTEAD OF trigger")
        << "CREATE VIEW Progress AS SELECT 1 AS GNumber, 2 AS AnsweredAt, 3 AS Mode, 4 AS Correct, 5 AS Digest;"
           "CREATE TRIGGER fake INSTEAD OF INSERT ON Progress BEGIN SELECT 1; END;"
        << "its table Progress is a view, which could show or take rows that are not there";
    // The trigger spells the table POOL, and the expected reason repeats that spelling, so the
    // check must find it whatever case the name is written in.
    QTest::newRow("a trigger on the pool, named in another case")
        << "CREATE TRIGGER edit AFTER UPDATE ON POOL BEGIN DELETE FROM Hints; END;"
        << "its table POOL carries a trigger (edit), which could change or undo what Corvane writes";
    QTest::newRow("a trigger on an optional table")
        << "CREATE TABLE ExamDates (Element TEXT PRIMARY KEY, ExamDate TEXT NOT NULL);"
           "CREATE TRIGGER later AFTER INSERT ON ExamDates BEGIN DELETE FROM Hints; END;"
        << "its table ExamDates carries a trigger (later), which could change or undo what Corvane writes";
    // The view's recursion has no bound, so reading all of its rows would never end.
    QTest::newRow("a recursive view as table pool")
        << "ALTER TABLE pool RENAME TO questions;"
           "CREATE VIEW pool AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
           "SELECT 'G1A01' AS GNumber, '' AS Question, '' AS A, '' AS B, '' AS C, '' AS D, '1' AS answer FROM n;"
        << "its table pool is a view, which could show or take rows that are not there";
}

void TestSchemaCode::refusedAtOpen()
{
    QFETCH(QString, sql);
    QFETCH(QString, reason);
    PoolFixture pool;
    // A question and a hint give the pool and Hints tables rows that the wiping triggers could
    // delete.
    pool.question(QStringLiteral("G1A01")).hint(QStringLiteral("G1A01"), QStringLiteral("a hint"));
    // The case's SQL runs through the fixture store's own connection, before any later open.
    pool.store()->db().exec(sql.toUtf8().constData());
    // Hashed here and compared at the end, to show that neither the refused open nor the direct
    // check wrote anything.
    const QByteArray before = fileHash(pool.path());
    try {
        // QFAIL is reached only if open returns instead of throwing.
        PoolStore::open(pool.path());
        QFAIL("opened");
    } catch (const RuntimeError &error) {
        QCOMPARE(error.reason(), reason);
    }
    // Opened read-only, so this second check cannot change the file.
    SqliteDb db(pool.path(), SqliteDb::Mode::ReadOnly);
    try {
        CheckSchemaRunsNoCode(db);
        QFAIL("not refused");
    } catch (const RuntimeError &error) {
        QCOMPARE(error.reason(), reason);
    }
    QCOMPARE(fileHash(pool.path()), before);
}

void TestSchemaCode::addedLater_data()
{
    // Another program changes the schema while the store is open: the program's own statement
    // fails and changes nothing.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<qint64>("progressRows"); // after the refused answer; -1: Progress is a view
    QTest::newRow("a trigger that ignores an answer")
        << "CREATE TRIGGER keep BEFORE INSERT ON Progress BEGIN SELECT RAISE(IGNORE); END;" << qint64(1);
    QTest::newRow("a trigger that wipes the questions")
        << "CREATE TRIGGER wipe AFTER INSERT ON Progress BEGIN DELETE FROM pool; END;" << qint64(1);
    QTest::newRow("Progress a view with an INSTEAD OF trigger")
        << "DROP TABLE Progress; CREATE TABLE elsewhere (x);"
           "CREATE VIEW Progress AS SELECT 1 AS GNumber, 2 AS AnsweredAt, 3 AS Mode, 4 AS Correct, 5 AS Digest;"
           "CREATE TRIGGER fake INSTEAD OF INSERT ON Progress BEGIN INSERT INTO elsewhere VALUES (1); END;"
        << qint64(-1);
}

void TestSchemaCode::addedLater()
{
    QFETCH(QString, sql);
    QFETCH(qint64, progressRows);
    PoolFixture pool;
    pool.question(QStringLiteral("G1A01")).question(QStringLiteral("G1A02"));
    // The store stays open while another connection changes the schema under it.
    const std::shared_ptr<PoolStore> store = pool.store();
    // This first append, made before any change, succeeds and leaves one Progress row.
    AppendProgress(store->db(), {kAnswer});
    {
        // The other connection is scoped so that it closes before the hash is taken.
        SqliteDb other(pool.path(), SqliteDb::Mode::ReadWrite);
        other.exec(sql.toUtf8().constData());
    }
    const QByteArray before = fileHash(pool.path());
    try {
        // The same call that worked above must now throw, because the schema has changed.
        AppendProgress(store->db(), {kAnswer});
        QFAIL("stored");
    } catch (const RuntimeError &error) {
        QVERIFY2(error.reason().contains(QLatin1String("trigger or a view")), qPrintable(error.reason()));
    }
    QCOMPARE(fileHash(pool.path()), before);
    // Still two questions, so the wipe trigger did not run.
    QCOMPARE(count(store->db(), "pool"), std::int64_t(2));
    if (progressRows >= 0)
        QCOMPARE(count(store->db(), "Progress"), progressRows);
    // The store goes on for what the file's code does not touch.
    QCOMPARE(int(store->find(PoolField::GNumber, QStringLiteral("g1a02")).size()), 1);
}

void TestSchemaCode::oneRowAnAnswer()
{
    // The last guard, alone: with the authorizer taken off the connection, a trigger that drops the
    // row still cannot make an answer look stored.
    PoolFixture pool;
    pool.question(QStringLiteral("G1A01"));
    const std::shared_ptr<PoolStore> store = pool.store();
    AppendProgress(store->db(), {kAnswer});
    // The trigger is made through the store's own connection, and the authorizer is removed from
    // that same raw handle.
    store->db().exec("CREATE TRIGGER keep BEFORE INSERT ON Progress BEGIN SELECT RAISE(IGNORE); END");
    sqlite3_set_authorizer(store->db().handle(), nullptr, nullptr);
    try {
        // RAISE(IGNORE) makes each insert store zero rows; the error reports a zero count for one
        // answer instead of letting the append pass as done.
        AppendProgress(store->db(), {kAnswer, kAnswer});
        QFAIL("stored");
    } catch (const RuntimeError &error) {
        QCOMPARE(error.reason(), QStringLiteral("the pool stored 0 rows for one answer"));
    }
    // Only the row from the first append remains, so neither copy of the answer was stored.
    QCOMPARE(count(store->db(), "Progress"), std::int64_t(1));
}

void TestSchemaCode::notARegularFile()
{
    // A pipe would block the first read until a writer came.
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("tolvin2.mdb"));
    // mkfifo returns 0 on success; mode 0600 limits the pipe to its owner.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A pipe is classed as Special, and FileKindProblem turns that into the reason the opens below
    // must report.
    QCOMPARE(KindOfFile(fifo), FileKind::Special);
    QCOMPARE(FileKindProblem(fifo, WantedFile::Pool), QStringLiteral("it is not a regular file"));
    // Every open mode is tried, Create included, and each must refuse with the same reason.
    for (const SqliteDb::Mode mode : {SqliteDb::Mode::ReadWrite, SqliteDb::Mode::ReadOnly, SqliteDb::Mode::Create}) {
        try {
            SqliteDb db(fifo, mode);
            QFAIL("opened");
        } catch (const RuntimeError &error) {
            QCOMPARE(error.reason(), QStringLiteral("it is not a regular file"));
        }
    }
    try {
        // The store's open gives the same reason as the raw SqliteDb.
        PoolStore::open(fifo);
        QFAIL("opened");
    } catch (const RuntimeError &error) {
        QCOMPARE(error.reason(), QStringLiteral("it is not a regular file"));
    }
}

QTEST_GUILESS_MAIN(TestSchemaCode)
#include "tst_schemacode.moc"
