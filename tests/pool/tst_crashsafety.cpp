// A writer killed at random moments never leaves a damaged pool, a torn record, or a lost write:
// the child (tests/support/poolprocess.cpp, or the maker's tool) reports each write as soon as
// it has returned, and after every SIGKILL the pool is opened and checked.

#include "pool/poolstore.h"
#include "support/crashharness.h"
#include "support/poolfixture.h"
#include "support/poolrecords.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTest>

using namespace corvane;
using namespace corvane::test;

namespace {

constexpr int kHints = 8;

// Where a write stands in the writers' order: the run (one child) and the write within it.
struct Serial
{
    int run = -1;
    int write = -1;
    bool operator<(const Serial &other) const
    {
        return run != other.run ? run < other.run : write < other.write;
    }
    bool operator<=(const Serial &other) const { return !(other < *this); }
    static std::optional<Serial> parse(const QString &text)
    {
        const QStringList parts = text.split(QLatin1Char('.'));
        bool runOk = false;
        bool writeOk = false;
        if (parts.size() != 2)
            return std::nullopt;
        Serial serial{parts[0].toInt(&runOk), parts[1].toInt(&writeOk)};
        if (!runOk || !writeOk)
            return std::nullopt;
        return serial;
    }
};

// Everything the children reported, over all runs.
struct Reported
{
    QSet<QString> records;       // tokens of added records, and import keys
    QMap<int, Serial> lastHint;  // hint k -> the last reported edit
    QMap<int, int> lastWrite;    // run -> the last reported write (-1: none)
    int writes = 0;

    void take(const QString &line, int run)
    {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() == 3 && words[0] == QLatin1String("hint")) {
            const std::optional<Serial> serial = Serial::parse(words[2]);
            QVERIFY2(serial, qPrintable(line));
            lastHint[words[1].toInt()] = *serial;
            lastWrite[run] = serial->write;
        } else if (words.size() == 2 && (words[0] == QLatin1String("new") || words[0] == QLatin1String("append"))) {
            records.insert(words[1]);
            lastWrite[run] = Serial::parse(words[1].mid(1))->write;
        } else if (words.size() == 3 && words[0].startsWith(QLatin1String("G9")) && words[1] == QLatin1String("answer")) {
            records.insert(words[0].mid(2)); // a record the tool imported
        } else {
            QVERIFY2(line == QLatin1String("ready") || line.startsWith(QLatin1String("imported ")),
                     qPrintable(QStringLiteral("unexpected report: ") + line));
            return;
        }
        ++writes;
    }
};

QString checkedValue(SqliteDb &db, const char *sql)
{
    Statement statement(db, QString::fromLatin1(sql));
    return statement.step() ? statement.text(0) : QString();
}

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void killedWhileWriting_data();
    void killedWhileWriting();
    void cleanupTestCase();

private:
    // Kills that left a hot rollback journal, over every case that writes through one: a case
    // whose transactions are short may see none in its kills, all of them together do.
    int m_midTransaction = 0;
    int m_journalCases = 0;
    QStringList m_seeds;
};

void TestCrashSafety::cleanupTestCase()
{
    if (m_journalCases > 0)
        QVERIFY2(m_midTransaction > 0, qPrintable(QStringLiteral("no kill of %1 cases landed inside a transaction (%2)")
                                                      .arg(m_journalCases)
                                                      .arg(m_seeds.join(QStringLiteral("; ")))));
}

void TestCrashSafety::killedWhileWriting_data()
{
    QTest::addColumn<QString>("kind"); // what the child writes: see tests/support/poolprocess.cpp
    QTest::addColumn<int>("kills");
    // The sanitizers slow every child several times over; fewer kills keep the test short.
#if defined(__SANITIZE_ADDRESS__)
    const int scale = 3;
#else
    const int scale = 1;
#endif
    QTest::newRow("hint edits through the store") << "hints" << 90 / scale;
    QTest::newRow("new records through the trainer's New and Update") << "new" << 40 / scale;
    QTest::newRow("import of a pool text by the maker's tool") << "import" << 90 / scale;
    QTest::newRow("hints, new records and appends taking turns") << "mixed" << 45 / scale;
}

void TestCrashSafety::killedWhileWriting()
{
    QFETCH(QString, kind);
    QFETCH(int, kills);
    PoolFixture pool;
    for (int k = 0; k < kHints; ++k)
        pool.hint(QStringLiteral("H%1").arg(k), TokenField(QStringLiteral("H%1--1.0").arg(k)));
    const QString textPath = pool.folder() + QStringLiteral("/burst.txt");
    const QString journal = pool.path() + QStringLiteral("-journal");

    CrashHarness harness(pool.folder(), journal, 3000);
    Reported reported;
    int importSerial = 0;
    qsizetype unreported = 0;
    // A write through a write-ahead log leaves no rollback journal to count.
    const bool countsJournals = kind != QLatin1String("import");
    int run = 0;
    for (; countsJournals ? harness.wantsKill(run, kills) : run < kills; ++run) {
        const QString context = QStringLiteral("run %1, %2").arg(run).arg(harness.seedNote());
        QString program = QStringLiteral(CORVANE_POOL_PROCESS);
        QStringList arguments = {QStringLiteral("burst"), kind, QString::number(run)};
        if (kind == QLatin1String("import")) {
            QFile text(textPath);
            QVERIFY(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
            for (int i = 0; i < 30; ++i)
                text.write(ImportText(ImportKey(importSerial++)).toUtf8());
            text.close();
            program = QStringLiteral(CORVANE_TOOL_BINARY);
            arguments = {QStringLiteral("import-text"), textPath};
        }
        harness.killDuringWrite(program, arguments, 8,
                                [&](const QString &line) { reported.take(line, run); }, context);
        if (QTest::currentTestFailed())
            return;

        // The next opening rolls back what the killed writer left half done.
        const auto store = PoolStore::open(pool.path());
        QCOMPARE(checkedValue(store->db(), "PRAGMA integrity_check"), QStringLiteral("ok"));
        QSet<QString> present;
        for (const std::int64_t rowid : store->rowids(PoolTable())) {
            const QStringList fields = store->record(PoolTable(), rowid).value();
            QVERIFY2(IsWholeRecord(fields), qPrintable(context + QStringLiteral(": torn record ") + fields.at(0).left(80)));
            const QString token = ImportedKeyOf(fields).value_or(TokenOf(fields.at(0)).value_or(QString()));
            QVERIFY2(!present.contains(token), qPrintable(context + QStringLiteral(": stored twice ") + token));
            present.insert(token);
            // A write done but not reported can only be the one under way at a kill.
            const std::optional<Serial> serial = Serial::parse(token.mid(1));
            if (!reported.records.contains(token) && serial)
                QVERIFY2(serial->write == reported.lastWrite.value(serial->run, -1) + 1,
                         qPrintable(context + QStringLiteral(": record from nowhere ") + token));
        }
        for (const QString &token : std::as_const(reported.records))
            QVERIFY2(present.contains(token), qPrintable(context + QStringLiteral(": lost ") + token));
        const std::vector<std::int64_t> hints = store->rowids(HintsTable());
        QCOMPARE(int(hints.size()), kHints);
        for (int k = 0; k < kHints; ++k) {
            const QStringList hint = store->record(HintsTable(), hints[size_t(k)]).value();
            const std::optional<QString> token = TokenOf(hint.at(1));
            QVERIFY2(hint.at(0) == QStringLiteral("H%1").arg(k) && token
                         && token->startsWith(QStringLiteral("H%1-").arg(k)),
                     qPrintable(context + QStringLiteral(": torn hint ") + hint.at(1).left(80)));
            const Serial stored = Serial::parse(token->section(QLatin1Char('-'), 1)).value();
            // At least the last reported edit; at most the one that was under way at the kill.
            const Serial last = reported.lastHint.value(k, Serial{-1, 0});
            QVERIFY2(last <= stored, qPrintable(context + QStringLiteral(": hint edit lost, H%1").arg(k)));
            QVERIFY2(stored <= (Serial{run, reported.lastWrite.value(run, -1) + 1}),
                     qPrintable(context + QStringLiteral(": hint from nowhere, H%1").arg(k)));
        }
        // Each kill leaves at most one write done but not reported: the one under way.
        unreported = present.size() - reported.records.size();
        QVERIFY2(unreported <= run + 1, qPrintable(context));
    }
    qInfo("%d kills, %d writes reported, %d kills left a hot rollback journal, %d unreported "
          "writes found stored (%s)",
          run, reported.writes, harness.midTransaction(), int(unreported), qPrintable(harness.seedNote()));
    if (countsJournals) {
        m_midTransaction += harness.midTransaction();
        ++m_journalCases;
        m_seeds << harness.seedNote();
    }
}

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
