// corvane-pool progress, run as a process: the report, read-only, the exam dates, "now", rows
// the report leaves out, and its errors.

#include "support/filehash.h"
#include "pool/optionaltables.h"
#include "pool/progresstable.h"
#include "study/progresslog.h"

#include "../tools/toolrun.h"
#include "studypool.h"

#include <QFile>
#include <QTest>

#include <limits>

using namespace corvane;
using corvane::test::Run;
using corvane::test::runTool;
using corvane::test::StudyPool;
using corvane::test::fileHash;

// Runs the corvane-pool tool as a child process against a pool built by StudyPool in a temporary
// folder, then checks its exit code and its stdout and stderr line by line. Most tests pin "now"
// with --at so that recall percentages do not depend on the wall clock. Tests that must show the
// tool only reads the pool hash the file before the run and compare the hash after it. Each *_data
// slot fills a table that QTest runs row by row through the slot of the same name.
class TestProgressTool : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void report();
    void noLogYet();
    void examDates_data();
    void examDates();
    void rowsLeftOut_data();
    void rowsLeftOut();
    void hugeRowid();
    void rowsAtMost_data();
    void rowsAtMost();
    void checkReportsTimes();
    void errors_data();
    void errors();
    void titleOnOneLine_data();
    void titleOnOneLine();
};

void TestProgressTool::report()
{
    StudyPool pool;
    // Going by the expected report, the two numbers multiply to an element's question count: E
    // gives 50 × 2 = 100 and T gives 35 × 1 = 35.
    pool.element("E", 50, 2).element("N", 2, 1).element("T", 35, 1).element("G", 1, 1);
    // According to the expected lines, the 26 known T questions fill T0 and T1 (10 each) and then
    // 6 of T2's 10.
    for (const QString &number : StudyPool::numbers("T", 26, 1))
        pool.answer(number, AnswerMode::Exam, true);
    pool.answer("T2F01", AnswerMode::Drill, true);
    pool.answer("N0A01", AnswerMode::Quiz, true);
    pool.answer("E0A01", AnswerMode::Quiz, true).answer("E0A02", AnswerMode::Quiz, true);
    pool.syllabus("E0", "Rules of the Extra class");
    // The file is hashed before the run, so the unchanged hash afterwards shows that progress
    // writes nothing to the pool.
    const QByteArray before = fileHash(pool.path());

    // An hour after the answers. Every answer was right at first sight, so the fit puts the chance
    // of a right answer to a question never seen at (29 + 7) / (29 + 28) = 0.63: E's 98 unseen
    // questions give 8%, G's one 63%.
    const QStringList at{"--at", "2026-12-01T11:00:00Z"};
    // The folder is the working directory, so the tool finds tolvin2.mdb there without --db.
    const Run run = runTool(QStringList{"progress"} + at, pool.folder());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QStringList());
    QStringList expected{
        "Technician (T): 99% likely to pass today; 26 of 35 questions known; 26 of 35 needed",
        "  T0 RF Safety: 10 of 10 known",
        "  T1 Commission's Rules: 10 of 10 known",
        "  T2 Operating Procedures: 6 of 10 known",
        "  T3 Radio Wave Propagation: 0 of 5 known",
        "General (G): 63% likely to pass today; 0 of 1 questions known; 1 of 1 needed",
        "  G0 RF Safety: 0 of 1 known",
        "Amateur Extra (E): 8% likely to pass today; 2 of 100 questions known; 37 of 50 needed",
        "  E0 Rules of the Extra class: 2 of 20 known",
        "  E1 Commission's Rules: 0 of 20 known",
        "  E2 Operating Procedures: 0 of 20 known",
        "  E3 Radio Wave Propagation: 0 of 20 known",
        "  E4 Amateur Radio Practices: 0 of 20 known",
        "Pool N (N): 63% likely to pass today; 1 of 2 questions known; 2 of 2 needed",
        "  N0 RF Safety: 1 of 2 known",
    };
    // The whole report is compared exactly, so the order of elements and groups is tested as well
    // as the numbers.
    QCOMPARE(run.out, expected);
    // Both answer tables are read by progress, and the byte-identical pool shows neither was
    // written back.
    QCOMPARE(fileHash(pool.path()), before);
    // --db names the pool from anywhere.
    QCOMPARE(runTool(QStringList{"progress", "--db", pool.path()} + at, QDir::tempPath()).out, expected);
}

void TestProgressTool::noLogYet()
{
    StudyPool pool;
    pool.question("A1A01").question("A1B01");
    // The pool has no answers at all, which tests the report when there is no progress table.
    const QByteArray before = fileHash(pool.path());
    const Run run = runTool({"progress"}, pool.folder());
    // With both needed questions at 0.25, the pass chance is 0.25 × 0.25 = 0.0625, which prints as
    // 6%.
    QCOMPARE(run.exitCode, 0);
    // Two groups of one question, both needed, each at g = 0.25.
    QCOMPARE(run.out, QStringList({"Pool A (A): 6% likely to pass today; 0 of 2 questions known; 2 of 2 needed",
                                   "  A1 Commission's Rules: 0 of 2 known"}));
    QCOMPARE(fileHash(pool.path()), before); // no log table created
}

void TestProgressTool::examDates_data()
{
    // The pool stores T's date; --exam-date replaces the dates of every element. A date applies
    // through its local day (the zone of the machine): until its end the readiness is for it, after
    // it for an exam now. T has four groups of one question, three needed; T0A01 was answered
    // right, which puts the fitted g at 8 / 29 = 0.276 (G's 27%). Eight hours after the answer
    // T0A01 is all but certain (18%); thirteen days after, 0.82 (15%). Answered on the day of the
    // report, that answer is the pace of the first day of study: one a day to the exam.
    QTest::addColumn<QString>("zone");
    // Empty means SetExamDate is not called, so T has no stored date.
    QTest::addColumn<QString>("stored"); // T's date in ExamDates, empty for none
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("headings");
    const QString none = QStringLiteral("General (G): 27% likely to pass today; 0 of 1 questions known; 1 of 1 needed");
    const QString onTheDay = QStringLiteral(
        "Technician (T): 14% likely to pass on 2027-01-18 if you stopped today; 1 of 4 questions known; 3 of 4 needed");
    const QString now = QStringLiteral("Technician (T): 14% likely to pass today; 1 of 4 questions known; 3 of 4 needed");
    // Without a stored date the report gives the chance for an exam now, eight and a half hours
    // after the only answer.
    QTest::newRow("none stored") << "UTC" << "" << QStringList{"--at", "2027-01-05T18:30:00Z"}
                                 << QStringList{"Technician (T): 18% likely to pass today; 1 of 4 questions known; 3 of 4 needed",
                                                none};
    // A stored date adds a projection at the study pace, along with the chance if study stopped
    // today.
    QTest::newRow("stored for T") << "UTC" << "2027-01-18" << QStringList{"--at", "2027-01-05T18:30:00Z"}
                                  << QStringList{"Technician (T): 98% likely to pass on 2027-01-18 at 1 a day (if you stopped today: 14%); 1 of 4 questions known; 3 of 4 needed",
                                                 none};
    // --exam-date also gives G a date, although the pool stores none for it.
    QTest::newRow("replaced for every element")
        << "UTC" << "2027-01-18" << QStringList{"--at", "2027-01-05T18:30:00Z", "--exam-date", "2027-02-01"}
        << QStringList{"Technician (T): 98% likely to pass on 2027-02-01 at 1 a day (if you stopped today: 12%); 1 of 4 questions known; 3 of 4 needed",
                       "General (G): 99% likely to pass on 2027-02-01 at 1 a day (if you stopped today: 27%); 0 of 1 questions known; 1 of 1 needed"};
    // 11:59:59Z is still 2027-01-18 in UTC, so the heading is for the exam day itself.
    QTest::newRow("stored, the morning of the exam") << "UTC" << "2027-01-18" << QStringList{"--at", "2027-01-18T11:59:59Z"}
                                                     << QStringList{onTheDay, none};
    QTest::newRow("stored, the afternoon of the exam: still its day") << "UTC" << "2027-01-18"
                                                                      << QStringList{"--at", "2027-01-18T23:59:59Z"}
                                                                      << QStringList{onTheDay, none};
    // Midnight UTC starts the next day, which is past the exam date, so the report falls back to
    // an exam now.
    QTest::newRow("stored, the day after: an exam now") << "UTC" << "2027-01-18" << QStringList{"--at", "2027-01-19T00:00:00Z"}
                                                        << QStringList{now, none};
    // In January Los Angeles is UTC−8, so 12:00Z is 04:00 local on the 18th, which is still the
    // exam day.
    QTest::newRow("Los Angeles, 04:00 on the exam morning") << "America/Los_Angeles" << "2027-01-18"
                                                            << QStringList{"--at", "2027-01-18T12:00:00Z"}
                                                            << QStringList{onTheDay, none};
    // In January Auckland is UTC+13, so 12:00Z is 01:00 local on the 19th, which is past the exam
    // day.
    QTest::newRow("Auckland, 01:00 the day after") << "Pacific/Auckland" << "2027-01-18"
                                                   << QStringList{"--at", "2027-01-18T12:00:00Z"}
                                                   << QStringList{now, none};
}

void TestProgressTool::examDates()
{
    QFETCH(QString, zone);
    QFETCH(QString, stored);
    QFETCH(QStringList, options);
    QFETCH(QStringList, headings);
    StudyPool pool;
    pool.element("T", 4, 1).element("G", 1, 1);
    pool.answer("T0A01", AnswerMode::Learn, true, "2027-01-05T10:00:00Z");
    if (!stored.isEmpty())
        SetExamDate(pool.db(), "T", stored);
    const QByteArray before = fileHash(pool.path());
    // qgetenv returns a null array when TZ is unset, and that null is what later decides between
    // unsetting TZ and restoring it.
    const QByteArray zoneBefore = qgetenv("TZ");
    qputenv("TZ", zone.toLatin1()); // the tool's machine zone
    // The zone must be set before this call so that the tool uses it to decide which local day a
    // time falls on.
    const Run run = runTool(QStringList{"progress"} + options, pool.folder());
    // TZ is restored before any QCOMPARE, because a failed comparison returns from the slot and
    // would otherwise leave one row's zone set for the rows after it.
    if (zoneBefore.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zoneBefore);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QStringList());
    QStringList shown;
    // Group lines are indented with two spaces, so this keeps only the element headings.
    for (const QString &line : run.out) {
        if (!line.startsWith(QLatin1Char(' ')))
            shown << line;
    }
    QCOMPARE(shown, headings);
    QCOMPARE(fileHash(pool.path()), before);
}

void TestProgressTool::rowsLeftOut_data()
{
    // A row later than now, or with a malformed time, is left out: it can pin nothing.
    QTest::addColumn<QStringList>("options");
    // The expected first line of output.
    QTest::addColumn<QString>("heading");
    QTest::newRow("a wrong answer dated 9999-12-31 after two right ones")
        << QStringList{"--at", "2026-12-01T11:00:00Z"} << "Pool N (N): 100% likely to pass today; 1 of 1 questions known; 1 of 1 needed";
    // Without --at the percent depends on how long ago the answers were, so only the text after
    // the first "; " is compared.
    QTest::newRow("by the wall clock (forgetting since: the percent not compared)")
        << QStringList{} << "Pool N (N): 100% likely to pass today; 1 of 1 questions known; 1 of 1 needed";
    // At 10:30 the 11:00 answer is still in the future, so only the 10:00 right answer counts.
    QTest::newRow("--at before the second right answer: only the first counts")
        << QStringList{"--at", "2026-12-01T10:30:00Z"} << "Pool N (N): 99% likely to pass today; 1 of 1 questions known; 1 of 1 needed";
    // No answer counts yet, so the one needed question sits at the default guess of 0.25, shown as
    // 25%.
    QTest::newRow("--at before every answer") << QStringList{"--at", "2026-12-01T09:00:00Z"}
                                              << "Pool N (N): 25% likely to pass today; 0 of 1 questions known; 1 of 1 needed";
}

void TestProgressTool::rowsLeftOut()
{
    QFETCH(QStringList, options);
    QFETCH(QString, heading);
    StudyPool pool;
    pool.element("N", 1, 1);
    // This row lies after any --at used here, so it is left out as later than now.
    pool.answer("N0A01", AnswerMode::Quiz, false, "9999-12-31T23:59:59Z");
    pool.answer("N0A01", AnswerMode::Quiz, true, "2026-12-01T10:00:00Z");
    // The hour contains the letter O, so the time does not parse.
    pool.answer("N0A01", AnswerMode::Quiz, false, "2026-12-01T1O:00:00Z"); // a letter O
    // November has no 31st, so the date is rejected even though its format is right.
    pool.answer("N0A01", AnswerMode::Quiz, false, "2026-11-31T10:00:00Z"); // no such day
    pool.answer("N0A01", AnswerMode::Quiz, true, "2026-12-01T11:00:00Z");
    const Run run = runTool(QStringList{"progress"} + options, pool.folder());
    QCOMPARE(run.exitCode, 0);
    if (options.isEmpty())
        QCOMPARE(run.out.value(0).section(QStringLiteral("; "), 1), heading.section(QStringLiteral("; "), 1));
    else
        QCOMPARE(run.out.value(0), heading);
}

void TestProgressTool::hugeRowid()
{
    // SQLite allows any rowid; nothing is sized by one.
    StudyPool pool;
    pool.element("N", 1, 1);
    // The table is created by hand so that a row can be inserted with an explicit, very large
    // rowid.
    pool.db().exec("CREATE TABLE Progress (GNumber TEXT NOT NULL, AnsweredAt TEXT NOT NULL, Mode TEXT NOT NULL, "
                   "Correct INTEGER NOT NULL, Digest TEXT NOT NULL)");
    Statement insert(pool.db(), "INSERT INTO Progress (rowid, GNumber, AnsweredAt, Mode, Correct, Digest) "
                                "VALUES (?1, 'N0A01', '2026-12-01T10:00:00Z', 'quiz', 1, ?2)");
    // A rowid of 10^15 would make any buffer sized from rowids enormous, while the log holds one
    // row.
    insert.bind(1, std::int64_t(1'000'000'000'000'000)).bind(2, QuestionDigest(StudyPool::fields("N0A01")));
    insert.step();
    const Run run = runTool({"progress", "--at", "2026-12-01T11:00:00Z"}, pool.folder());
    QCOMPARE(run.err, QStringList());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out.value(0), QStringLiteral("Pool N (N): 99% likely to pass today; 1 of 1 questions known; 1 of 1 needed"));
}

void TestProgressTool::rowsAtMost_data()
{
    QTest::addColumn<bool>("table");
    QTest::addColumn<QList<qint64>>("rowids");
    QTest::addColumn<qint64>("most");
    // The full qint64 range, where max − min + 1 overflows.
    constexpr qint64 kLowest = std::numeric_limits<qint64>::min();
    constexpr qint64 kHighest = std::numeric_limits<qint64>::max();
    QTest::newRow("no table") << false << QList<qint64>{} << qint64(0);
    QTest::newRow("no rows") << true << QList<qint64>{} << qint64(0);
    // The expected values equal the largest rowid minus the smallest plus one: 7 alone gives 1, −5
    // and 5 give 11, and 1 and 10^12 give 10^12.
    QTest::newRow("one row") << true << QList<qint64>{7} << qint64(1);
    QTest::newRow("appended") << true << QList<qint64>{1, 2, 3} << qint64(3);
    QTest::newRow("a gap") << true << QList<qint64>{1, 1'000'000'000'000} << qint64(1'000'000'000'000);
    QTest::newRow("negative") << true << QList<qint64>{-5, 5} << qint64(11);
    // The span here overflows qint64, so the expectation is the largest qint64.
    QTest::newRow("the whole range") << true << QList<qint64>{kLowest, kHighest} << kHighest;
}

void TestProgressTool::rowsAtMost()
{
    // What the study model reserves for the log before reading it: never less than the rows.
    QFETCH(bool, table);
    QFETCH(QList<qint64>, rowids);
    QFETCH(qint64, most);
    StudyPool pool;
    pool.element("N", 1, 1);
    // With the table left out, the "no table" row inserts nothing because its rowid list is empty.
    if (table)
        CreateProgressTable(pool.db());
    for (const qint64 rowid : rowids) {
        Statement insert(pool.db(), "INSERT INTO Progress (rowid, GNumber, AnsweredAt, Mode, Correct, Digest) "
                                    "VALUES (?1, 'N0A01', '2026-12-01T10:00:00Z', 'quiz', 1, '')");
        insert.bind(1, std::int64_t(rowid));
        insert.step();
    }
    // Every expected value here is at least the number of rows inserted, matching the "never less"
    // rule above.
    QCOMPARE(qint64(ProgressRowsAtMost(pool.db())), most);
}

void TestProgressTool::checkReportsTimes()
{
    // check names the rows of the log that readiness leaves out, and changes nothing.
    StudyPool pool;
    pool.element("T", 1, 1);
    pool.answer("T0A01", AnswerMode::Quiz, true, "2026-12-01T10:00:00Z");
    pool.answer("T0A01", AnswerMode::Quiz, false, "9999-12-31T23:59:59Z");
    // 2026 is not a leap year, so February 29 does not exist.
    pool.answer("T0A01", AnswerMode::Quiz, false, "2026-02-29T10:00:00Z");
    pool.answer("T0A01", AnswerMode::Quiz, false, "yesterday");
    const QByteArray before = fileHash(pool.path());
    const Run run = runTool({"check"}, pool.folder());
    // Exit code 1 here goes with problems that were found, while the errors test uses 2 for
    // arguments or a pool that cannot be read.
    QCOMPARE(run.exitCode, 1);
    // Rows are numbered in the order they were inserted, and row 1 is valid, so only rows 2 to 4
    // are named.
    QCOMPARE(run.out, QStringList({
        "Progress row 2 (T0A01): time \"9999-12-31T23:59:59Z\" is later than now; the answer is left out",
        "Progress row 3 (T0A01): time \"2026-02-29T10:00:00Z\" is not a time YYYY-MM-DDTHH:MM:SSZ; the answer is left out",
        "Progress row 4 (T0A01): time \"yesterday\" is not a time YYYY-MM-DDTHH:MM:SSZ; the answer is left out",
        "tolvin2.mdb: 3 problems found",
    }));
    QCOMPARE(fileHash(pool.path()), before);
}

void TestProgressTool::errors_data()
{
    QTest::addColumn<QStringList>("args");
    // A row with text writes that text as tolvin2.mdb, which makes a file that is not a database.
    QTest::addColumn<QString>("file"); // written into the folder first; empty for none
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");
    QTest::newRow("no pool") << QStringList{"progress"} << "" << 2
                             << "corvane-pool: cannot read tolvin2.mdb: the file does not exist";
    QTest::newRow("not a pool") << QStringList{"progress"} << "plain text" << 2
                                << "corvane-pool: cannot read tolvin2.mdb: it is not a question pool database";
    QTest::newRow("stray argument") << QStringList{"progress", "extra"} << "" << 2
                                    << "corvane-pool progress: unexpected argument \"extra\" (see \"corvane-pool progress --help\")";
    // February 30 does not exist, so a date in the right format is still rejected.
    QTest::newRow("bad exam date") << QStringList{"progress", "--exam-date", "2027-02-30"} << "" << 2
                                   << "corvane-pool progress: --exam-date \"2027-02-30\" is not a date YYYY-MM-DD (see \"corvane-pool progress --help\")";
    // A space instead of "T" and no seconds or "Z" both break the required time format.
    QTest::newRow("bad time") << QStringList{"progress", "--at", "2027-01-05 18:30"} << "" << 2
                              << "corvane-pool progress: --at \"2027-01-05 18:30\" is not a time YYYY-MM-DDTHH:MM:SSZ (see \"corvane-pool progress --help\")";
    QTest::newRow("help") << QStringList{"progress", "--help"} << "" << 0 << "";
}

void TestProgressTool::errors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, file);
    QFETCH(int, exitCode);
    QFETCH(QString, err);
    // A fresh empty folder, so "no pool" really has no tolvin2.mdb to find.
    QTemporaryDir dir;
    if (!file.isEmpty()) {
        QFile pool(dir.filePath("tolvin2.mdb"));
        QVERIFY(pool.open(QIODevice::WriteOnly));
        pool.write(file.toUtf8());
    }
    const Run run = runTool(args, dir.path());
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.err, err.isEmpty() ? QStringList() : QStringList{err});
    // --help succeeds and writes the usage to stdout, with nothing on stderr.
    if (exitCode == 0) {
        QVERIFY(run.out.first().startsWith("Usage: corvane-pool progress [--db FILE] [--exam-date YYYY-MM-DD] [--at TIME]"));
        QVERIFY(run.out.join(' ').contains("quiz, exam or learn answer"));
    }
}

void TestProgressTool::titleOnOneLine_data()
{
    // A title comes from the pool: it cannot add a line a script would read as a report of its own.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    // The title is made to look like a second report heading, so a raw line break would forge one.
    QTest::newRow("a line break") << "Rules\nGeneral (G): 100% likely to pass today; 35 of 35 questions known"
                                  << "Rules\\nGeneral (G): 100% likely to pass today; 35 of 35 questions known";
    QTest::newRow("a carriage return") << "Rules\rGeneral (G): 100% ready" << "Rules\\rGeneral (G): 100% ready";
    QTest::newRow("an escape sequence and a tab") << "Rules\x1b[1A\t!" << "Rules\\u001b[1A\\t!";
    QTest::newRow("a line separator") << QString("Rules") + QChar(0x2028) + "G" << "Rules\\u2028G";
    // The backslash is doubled so that an escaped title cannot be confused with a title that
    // really contains "\n".
    QTest::newRow("a backslash") << "Rules\\n" << "Rules\\\\n";
    QTest::newRow("a plain title") << "Rules of the Extra class" << "Rules of the Extra class";
}

void TestProgressTool::titleOnOneLine()
{
    QFETCH(QString, title);
    QFETCH(QString, shown);
    StudyPool pool;
    // A single needed question with no answers gives the default chance of 0.25, shown as 25%.
    pool.question("E0A01").syllabus("E0", title);
    const Run run = runTool({"progress", "--at", "2026-12-01T11:00:00Z"}, pool.folder());
    QCOMPARE(run.exitCode, 0);
    // Exactly two lines are expected, which shows the title could not add a line of its own.
    QCOMPARE(run.out, QStringList({"Amateur Extra (E): 25% likely to pass today; 0 of 1 questions known; 1 of 1 needed",
                                   "  E0 " + shown + ": 0 of 1 known"}));
}

QTEST_GUILESS_MAIN(TestProgressTool)
#include "tst_progresstool.moc"
