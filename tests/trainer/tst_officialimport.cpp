// The trainer's side of a document import: the tool as a child process, its dry run, its
// progress, and cancelling it.

#include "trainer/officialimport.h"

#include "data/poolstore.h"
#include "data/sqlite.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;

namespace {

// Builds an import document with one block per number: a header with "(B)", the question, four
// choices and a "~~" line. The suffix is added to the question text, so poolText({"X1A02"}, "
// now") yields "What is X1A02 now?" and makes that question count as changed.
QString poolText(const QStringList &numbers, const QString &suffix = QString())
{
    QString text;
    for (const QString &number : numbers)
        text += number + QStringLiteral(" (B)\nWhat is %1%2?\nA. one\nB. two\nC. three\nD. four\n~~\n").arg(number, suffix);
    return text;
}

// Fails when the file cannot be opened or nothing is written, so empty text also reports false.
bool writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) > 0;
}

// Counts rows of the pool table through a read-only connection, or returns -1 when the query
// yields no row.
int questions(const QString &pool)
{
    SqliteDb db(pool, SqliteDb::Mode::ReadOnly);
    Statement count(db, QStringLiteral("SELECT count(*) FROM pool"));
    return count.step() ? static_cast<int>(count.integer(0)) : -1;
}

} // namespace

class TestOfficialImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void previewLines_data();
    void previewLines();
    void previewThenImport();
    void cancelLeavesPoolWhole();
    void toolMissing();
    void toolCrashed();
};

// The numbers column lists seven values in the order held by the comment. Lines the parser does
// not recognise, and an empty list, must give no preview at all.
void TestOfficialImport::previewLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("understood");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QList<int>>("numbers"); // questions figures groups held added changed gone

    QTest::newRow("new element") << QStringList{"element T; 411 questions; 3 figures; 35 groups"} << true
                                 << "T" << QList<int>{411, 3, 35, 0, 0, 0, 0};
    // The second line supplies the replace counts: held 599, added 4, changed 7, gone 0.
    QTest::newRow("replacing") << QStringList{"element E; 603 questions; 10 figures; 50 groups",
                                              "replaces 599 questions: 4 new, 7 changed, 0 gone"}
                               << true << "E" << QList<int>{603, 10, 50, 599, 4, 7, 0};
    QTest::newRow("singular") << QStringList{"element X; 1 question; 1 figure; 1 group"} << true << "X"
                              << QList<int>{1, 1, 1, 0, 0, 0, 0};
    QTest::newRow("something else") << QStringList{"imported 3 questions"} << false << "" << QList<int>();
    QTest::newRow("nothing") << QStringList() << false << "" << QList<int>();
}

void TestOfficialImport::previewLines()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, understood);
    QFETCH(QString, element);
    QFETCH(QList<int>, numbers);
    const std::optional<OfficialPreview> preview = ParseOfficialPreview(lines);
    QCOMPARE(preview.has_value(), understood);
    if (!preview)
        return;
    QCOMPARE(QString(preview->element), element);
    // All seven counts are compared as one list, so a mismatch prints every value together.
    QCOMPARE((QList<int>{preview->questions, preview->figures, preview->groups, preview->held,
                         preview->added, preview->changed, preview->gone}),
             numbers);
}

// Runs a dry run and then a real import into a new pool, then repeats both with a second edition
// that replaces the first.
void TestOfficialImport::previewThenImport()
{
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("pool.txt"));
    const QString pool = dir.filePath(QStringLiteral("tolvin2.mdb"));
    QVERIFY(writeFile(document, poolText({"X1A01", "X1A02", "X1A03"})));
    OfficialImport import(QStringLiteral(CORVANE_TOOL_BINARY));

    QString error;
    std::optional<OfficialPreview> preview = import.preview(document, pool, &error);
    QVERIFY2(preview, qPrintable(error));
    QCOMPARE(preview->questions, 3);
    QCOMPARE(preview->held, 0);
    // The dry run must not create the pool file.
    QVERIFY(!QFile::exists(pool));

    QSignalSpy progress(&import, &OfficialImport::progress);
    QSignalSpy finished(&import, &OfficialImport::finished);
    import.start(document, pool);
    QVERIFY(finished.wait(60000));
    // Argument 0 is the exit code, argument 1 the output lines with the summary last, and argument
    // 3 the flag that is true only after cancel() in cancelLeavesPoolWhole.
    QCOMPARE(finished.first().at(0).toInt(), 0);
    QCOMPARE(finished.first().at(1).toStringList().last(), QStringLiteral("imported 3 questions into %1").arg(pool));
    QCOMPARE(finished.first().at(3).toBool(), false);
    QVERIFY(!progress.isEmpty());
    // The last progress signal must report 100 of 100.
    QCOMPARE(progress.last(), (QList<QVariant>{100, 100}));
    QCOMPARE(questions(pool), 3);

    // The next edition: the dry run says what replacing changes, the import replaces.
    QVERIFY(writeFile(document, poolText({"X1A01"}) + poolText({"X1A02"}, QStringLiteral(" now"))
                                    + poolText({"X1A04", "X1A05"})));
    preview = import.preview(document, pool, &error);
    QVERIFY2(preview, qPrintable(error));
    QCOMPARE((QList<int>{preview->held, preview->added, preview->changed, preview->gone}),
             (QList<int>{3, 2, 1, 1}));
    finished.clear();
    import.start(document, pool);
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().at(0).toInt(), 0);
    QCOMPARE(finished.first().at(1).toStringList().last(),
             QStringLiteral("replaced 3 questions: 2 new, 1 changed, 1 gone"));
    QCOMPARE(questions(pool), 4);
}

// First imports two questions, then starts a 99-question import (X2A01 to X2A99, none shared with
// the first) and cancels it at once.
void TestOfficialImport::cancelLeavesPoolWhole()
{
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("pool.txt"));
    const QString pool = dir.filePath(QStringLiteral("tolvin2.mdb"));
    QVERIFY(writeFile(document, poolText({"X1A01", "X1A02"})));
    OfficialImport import(QStringLiteral(CORVANE_TOOL_BINARY));
    QSignalSpy finished(&import, &OfficialImport::finished);
    import.start(document, pool);
    QVERIFY(finished.wait(60000));

    QStringList many;
    for (int i = 1; i <= 99; ++i)
        many << QStringLiteral("X2A%1").arg(i, 2, 10, QLatin1Char('0'));
    QVERIFY(writeFile(document, poolText(many)));
    finished.clear();
    import.start(document, pool);
    // start() returns while the tool is still running, which lets cancel() arrive during the
    // import.
    QVERIFY(import.isRunning());
    import.cancel();
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().at(3).toBool(), true);
    // One transaction: the pool holds the old questions or all the new ones, never a part.
    const int count = questions(pool);
    // Either count is accepted, because the cancel may come after the tool has already committed.
    QVERIFY2(count == 2 || count == 99, qPrintable(QString::number(count)));
    // The pool must still open after a cancelled import.
    QVERIFY(PoolStore::open(pool));
}

void TestOfficialImport::toolMissing()
{
    QTemporaryDir dir;
    // The tool path does not exist, so preview must fail with an error mentioning "cannot be
    // started".
    OfficialImport import(dir.filePath(QStringLiteral("no-such-tool")));
    QString error;
    QVERIFY(!import.preview(dir.filePath(QStringLiteral("pool.pdf")), dir.filePath(QStringLiteral("p.mdb")), &error));
    QVERIFY2(error.contains(QLatin1String("cannot be started")), qPrintable(error));
}

// A tool that dies by a signal is named as crashed, in the dry run and in the import.
void TestOfficialImport::toolCrashed()
{
    QTemporaryDir dir;
    const QString tool = dir.filePath(QStringLiteral("crashing-tool"));
    // A shell script that kills itself with SIGSEGV stands in for the tool. This test relies on
    // /bin/sh and must be made executable by its owner.
    QVERIFY(writeFile(tool, QStringLiteral("#!/bin/sh\nkill -SEGV $$\n")));
    QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString document = dir.filePath(QStringLiteral("pool.docx"));
    // writeFile reports failure for empty text, so the document is given two bytes of content.
    QVERIFY(writeFile(document, QStringLiteral("PK")));
    OfficialImport import(tool);

    QString error;
    QVERIFY(!import.preview(document, dir.filePath(QStringLiteral("p.mdb")), &error));
    // The message names the tool as corvane-pool, whatever the script's file name is.
    QCOMPARE(error, QStringLiteral("corvane-pool crashed (Segmentation fault) while reading the document"));

    QSignalSpy finished(&import, &OfficialImport::finished);
    import.start(document, dir.filePath(QStringLiteral("p.mdb")));
    QVERIFY(finished.wait(60000));
    // A crashed run finishes with exit code -1 and the crash line as argument 2. Argument 3 stays
    // false because nothing was cancelled.
    QCOMPARE(finished.first().at(0).toInt(), -1);
    QCOMPARE(finished.first().at(2).toStringList(), QStringList{"corvane-pool crashed (Segmentation fault)"});
    QCOMPARE(finished.first().at(3).toBool(), false);
}

QTEST_MAIN(TestOfficialImport)
#include "tst_officialimport.moc"
