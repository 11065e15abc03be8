// corvane-pool import-official into the first-start study folder: Corvane's sample gives way to
// the official pool without --replace, says so, and leaves the student's hints and progress log.

#include "pool/sqlite.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "toolrun.h"

using namespace corvane;
using corvane::test::Run;

namespace {

// The exact line printed when the sample really gives way; it is matched as a whole output line,
// so any change to the wording fails the test, and the second import checks that it is absent.
const QString kReplaced = QStringLiteral("Corvane's sample questions were replaced by the official Amateur Extra pool.");

// Every call in this file passes the temporary folder that holds the copied tolvin2.mdb as
// workDir, so each run works on that copy.
Run importOfficial(const QStringList &args, const QString &workDir)
{
    return corvane::test::runTool(QStringList{QStringLiteral("import-official")} + args, workDir);
}

// Opens a new read-only connection per call, so each query sees what the tool last wrote. It
// returns column 0 of every row as text, in step order. A count query yields a one-item list such
// as {"3"}; no rows yield an empty list.
QStringList column(const QString &path, const QString &sql)
{
    SqliteDb db(path, SqliteDb::Mode::ReadOnly);
    Statement query(db, sql);
    QStringList values;
    while (query.step())
        values << query.text(0);
    return values;
}

// Used only to set up the copied pool before any tool run; the connection lasts just for this
// call.
void exec(const QString &path, const char *sql)
{
    SqliteDb db(path, SqliteDb::Mode::ReadWrite);
    db.exec(sql);
}

// The typed line of a kind ("preview", "imported"), or empty.
QString typedLine(const Run &run, const QString &kind)
{
    // Only a line that begins with the kind followed by " element=" counts, and the first such
    // line wins. When nothing matches, the empty result makes every contains() check on it fail,
    // and the run's output is shown.
    for (const QString &line : run.out) {
        if (line.startsWith(kind + QLatin1String(" element=")))
            return line;
    }
    return QString();
}

// An unreadable file gives an empty array, so the dry-run byte comparison needs the pool to be
// readable before and after.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An Extra pool in the text layout; E8A01 is also a number of the sample, with a hint there.
QString writeExtraText(const QString &folder)
{
    // Each block holds the number, the answer letter in parentheses, the question, four choices,
    // and a "~~" line. Three blocks give the 3 questions expected by the text rows: two numbers
    // from E8A and one from E9A.
    QString text;
    for (const char *number : {"E8A01", "E8A02", "E9A01"})
        text += QStringLiteral("%1 (A)\nOfficial question %1?\nA. one\nB. two\nC. three\nD. four\n~~\n\n")
                    .arg(QLatin1String(number));
    const QString path = QDir(folder).filePath(QStringLiteral("extra.txt"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
    return path;
}

} // namespace

class TestSampleReplaced : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void replaced_data();
    void replaced();
    void appendedElementStays();
};

void TestSampleReplaced::replaced_data()
{
    // The second row drops the table before any import, yet Sources is still queried afterwards,
    // so the import has to leave that table in place.
    QTest::addColumn<bool>("sourcesTable"); // the study folder was made with table Sources
    QTest::addColumn<QString>("document");  // empty: a text layout written here
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("years");
    QTest::newRow("the built sample, a text layout") << true << "" << 3 << "text" << "";
    QTest::newRow("a folder made before table Sources, a text layout") << false << "" << 3 << "text" << "";
    // The release document is expected to give 603 questions, kind "official", and a trailing
    // years field; a text layout gives no years, so that check is skipped.
    QTest::newRow("the built sample, the release document")
        << true << "/pools/originals/extra-2024-2028-release-2023-12-07.docx" << 603 << "official"
        << "2024-2028";
}

void TestSampleReplaced::replaced()
{
    QFETCH(bool, sourcesTable);
    QFETCH(QString, document);
    QFETCH(int, questions);
    QFETCH(QString, kind);
    QFETCH(QString, years);
    const QString sample = QStringLiteral(CORVANE_SAMPLE_BUILD "/tolvin2.mdb");
    // A missing built sample fails the test, while a missing release document only skips its row.
    if (!QFile::exists(sample))
        QFAIL("the sample folder is not built (target sample)");
    QTemporaryDir dir;
    if (document.isEmpty()) {
        document = writeExtraText(dir.path());
    } else {
        document = QStringLiteral(CORVANE_SHARED_DATA) + document;
        if (!QFile::exists(document))
            QSKIP("the release documents are absent (" CORVANE_SHARED_DATA "/pools/originals)");
    }
    const QString pool = dir.filePath(QStringLiteral("tolvin2.mdb"));
    QVERIFY(QFile::copy(sample, pool));
    // This makes the copy writable whatever permissions the built file carried, since both setup
    // and import write to it.
    QVERIFY(QFile::setPermissions(pool, QFile::ReadOwner | QFile::WriteOwner));
    if (!sourcesTable)
        exec(pool, "DROP TABLE Sources");
    exec(pool, "CREATE TABLE Progress (GNumber TEXT NOT NULL, AnsweredAt TEXT NOT NULL, Mode TEXT NOT NULL, "
               "Correct INTEGER NOT NULL, Digest TEXT NOT NULL)");
    // E8A01 is also in the imported pool, so this row checks that progress for a replaced number
    // survives.
    exec(pool, "INSERT INTO Progress VALUES ('E8A01', '2025-03-01T18:04:00Z', 'quiz', 1, 'd')");
    // E5C06 is not in the text pool; its student hint must still be the only hint after the
    // import.
    exec(pool, "INSERT INTO Hints (GN, hints) VALUES ('E5C06', 'typed by the student')");
    // The sample ships with a hint for E8A01; the check after the import shows that hint has gone
    // with the sample.
    QVERIFY(column(pool, QStringLiteral("SELECT count(*) FROM Hints WHERE GN = 'E8A01'")) == QStringList{"1"});

    // The dry run tells, and changes nothing.
    const QByteArray before = bytesOf(pool);
    const Run preview = importOfficial({document, QStringLiteral("--dry-run"), QStringLiteral("--progress")}, dir.path());
    QCOMPARE(preview.exitCode, 0);
    // The spaces on both sides keep "held=0" from matching a longer value such as held=03.
    QVERIFY2(typedLine(preview, QStringLiteral("preview")).contains(QLatin1String(" held=0 ")),
             qPrintable(preview.out.join('\n')));
    QVERIFY2(typedLine(preview, QStringLiteral("preview")).contains(QLatin1String(" sample=1")),
             qPrintable(preview.out.join('\n')));
    QVERIFY(preview.out.contains(QStringLiteral("Corvane's sample questions (elements A, E, G, N, T) would be "
                                                "replaced by the official Amateur Extra pool.")));
    QCOMPARE(bytesOf(pool), before);

    // No --replace is needed for the sample.
    const Run first = importOfficial({document, QStringLiteral("--progress")}, dir.path());
    QVERIFY2(first.exitCode == 0, qPrintable(first.err.join('\n')));
    QVERIFY2(first.out.contains(kReplaced), qPrintable(first.out.join('\n')));
    const QString imported = typedLine(first, QStringLiteral("imported"));
    QVERIFY2(imported.contains(QLatin1String(" sample=1")), qPrintable(imported));
    // The trailing space keeps questions=3 from matching questions=30.
    QVERIFY2(imported.contains(QStringLiteral(" questions=%1 ").arg(questions)), qPrintable(imported));
    if (!years.isEmpty())
        QVERIFY2(imported.endsWith(QLatin1String(" years=") + years), qPrintable(imported));
    // Only element E is left, so the sample's A, G, N and T questions are removed, not kept beside
    // the new pool.
    QCOMPARE(column(pool, QStringLiteral("SELECT DISTINCT substr(GNumber, 1, 1) FROM pool")), QStringList{"E"});
    QCOMPARE(column(pool, QStringLiteral("SELECT count(*) FROM pool")), QStringList{QString::number(questions)});
    QCOMPARE(column(pool, QStringLiteral("SELECT GN || ': ' || hints FROM Hints")),
             QStringList{"E5C06: typed by the student"});
    QCOMPARE(column(pool, QStringLiteral("SELECT GNumber FROM Progress")), QStringList{"E8A01"});
    // One row is expected, so Sources no longer lists the sample's elements.
    QCOMPARE(column(pool, QStringLiteral("SELECT Element || ' ' || Kind FROM Sources")), QStringList{"E " + kind});
    QCOMPARE(column(pool, QStringLiteral("SELECT count(*) FROM Figures WHERE substr(GNumber, 1, 1) <> 'E'")),
             QStringList{"0"});

    // The second import finds no sample.
    const Run second = importOfficial({document, QStringLiteral("--replace"), QStringLiteral("--progress")}, dir.path());
    QCOMPARE(second.exitCode, 0);
    QVERIFY(!second.out.contains(kReplaced));
    QVERIFY2(typedLine(second, QStringLiteral("imported")).contains(QLatin1String(" sample=0")),
             qPrintable(second.out.join('\n')));
    QCOMPARE(column(pool, QStringLiteral("SELECT count(*) FROM pool")), QStringList{QString::number(questions)});
}

// A record cut into the sample's element G (import-text) makes G the student's: it is recorded
// as text and stays when the other sample elements give way.
void TestSampleReplaced::appendedElementStays()
{
    const QString sample = QStringLiteral(CORVANE_SAMPLE_BUILD "/tolvin2.mdb");
    if (!QFile::exists(sample))
        QFAIL("the sample folder is not built (target sample)");
    QTemporaryDir dir;
    const QString pool = dir.filePath(QStringLiteral("tolvin2.mdb"));
    QVERIFY(QFile::copy(sample, pool));
    QVERIFY(QFile::setPermissions(pool, QFile::ReadOwner | QFile::WriteOwner));
    const QString cut = dir.filePath(QStringLiteral("g9.txt"));
    {
        QFile file(cut);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // This record uses a different layout from writeExtraText's: a colon after the number and
        // the answer number at the end of the question line.
        file.write("G9Z01: Which one is mine? 2\nA. this\nB. that\nC. none\nD. all\n");
    }
    const Run cutRun = corvane::test::runTool({QStringLiteral("import-text"), cut}, dir.path());
    QVERIFY2(cutRun.exitCode == 0, qPrintable(cutRun.err.join('\n')));
    // The title recorded is the file name, and the kind "text" marks G as the student's.
    QCOMPARE(column(pool, QStringLiteral("SELECT Kind || ' ' || Title FROM Sources WHERE Element = 'G'")),
             QStringList{"text g9.txt"});

    // No --replace is given; E still counts as sample, so it is replaced, while the student's G is
    // kept.
    const Run run = importOfficial({writeExtraText(dir.path())}, dir.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.err.join('\n')));
    QVERIFY(run.out.contains(kReplaced));
    // ORDER BY 1 fixes the order, so the list can be compared exactly.
    QCOMPARE(column(pool, QStringLiteral("SELECT DISTINCT substr(GNumber, 1, 1) FROM pool ORDER BY 1")),
             (QStringList{"E", "G"}));
    QCOMPARE(column(pool, QStringLiteral("SELECT Element || ' ' || Kind FROM Sources ORDER BY 1")),
             (QStringList{"E text", "G text"}));
}

QTEST_MAIN(TestSampleReplaced)
#include "tst_samplereplaced.moc"
