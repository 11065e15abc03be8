/*
 * Tests the import-official command of corvane-pool by running it through runTool inside a
 * temporary folder, then checking its exit code, its stdout and stderr lines, and the files it
 * leaves behind. Helpers write input text or images into that folder, read rows back from the pool
 * and Figures tables of the SQLite file, and parse the header of each produced bitmap. Data-driven
 * slots cover argument errors, parsed fields, broken and removed records, refusal to append,
 * figure conversion and scaling, and the published pools. The published-pool rows are skipped
 * unless the shared data folder holds a README.md. initTestCase fails the whole run first if the
 * tool will not answer --help.
 */
#include "authoring/officialpool.h"
#include "pool/poolstore.h"
#include "pool/sqlite.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "toolrun.h"
#include <QtEndian>

using namespace corvane;

namespace {

using corvane::test::Run;

// Prepends the command name so each test passes only the command's own arguments. The tests then
// look for relative names such as "b.db" and the default pool file inside workDir, so workDir is
// where those outputs land.
Run runTool(const QStringList &args, const QString &workDir)
{
    return corvane::test::runTool(QStringList{QStringLiteral("import-official")} + args, workDir);
}


// Built by literal concatenation with the build-time CORVANE_TEST_DATA path, e.g. "removed.txt"
// becomes CORVANE_TEST_DATA/../authoring/official-cases/removed.txt.
QString casePath(const QString &name)
{
    return QStringLiteral(CORVANE_TEST_DATA "/../authoring/official-cases/") + name;
}

QString poolsDir()
{
    return QStringLiteral(CORVANE_SHARED_DATA "/pools");
}

// Reports failure both when the file cannot be opened and when fewer bytes than given were
// written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Rows name a fixture ("file:NAME") or hold the text, which is then written next to the pool.
QString textFile(const QString &source, const QTemporaryDir &dir)
{
    // mid(5) drops the five-character prefix, so "file:windows-1252.txt" becomes
    // casePath("windows-1252.txt"). Any other string is stored as UTF-8 in pool.txt inside the
    // test's own folder.
    if (source.startsWith(QLatin1String("file:")))
        return casePath(source.mid(5));
    const QString path = dir.filePath(QStringLiteral("pool.txt"));
    writeFile(path, source.toUtf8());
    return path;
}

// Returns every result row as strings for columns 0 to columns-1. The caller must pass the number
// of columns its SELECT names. The database is opened read-only.
QList<QStringList> tableRows(const QString &path, const QString &sql, int columns)
{
    SqliteDb db(path, SqliteDb::Mode::ReadOnly);
    Statement query(db, sql);
    QList<QStringList> rows;
    while (query.step()) {
        QStringList row;
        for (int i = 0; i < columns; ++i)
            row << query.text(i);
        rows << row;
    }
    return rows;
}

QList<QStringList> poolRows(const QString &path)
{
    // ORDER BY rowid yields insertion order, so comparisons also check the order in which
    // questions were stored; the answer column is compared as text, e.g. "2".
    return tableRows(path, QStringLiteral("SELECT GNumber, Question, A, B, C, D, answer FROM pool "
                                          "ORDER BY rowid"),
                     7);
}

QList<QStringList> figureRows(const QString &path)
{
    return tableRows(path, QStringLiteral("SELECT GNumber, File FROM Figures ORDER BY rowid"), 2);
}

// Column 0 is GNumber in both the pool and Figures queries, so this works for either.
QStringList numbersOf(const QList<QStringList> &rows)
{
    QStringList numbers;
    for (const QStringList &row : rows)
        numbers << row.at(0);
    return numbers;
}

// A binary PPM, which Qt reads without plug-ins; the test has no QtGui to draw with.
QByteArray ppm(int width, int height)
{
    // The header is followed by width*height*3 bytes of the same value, one per RGB channel; e.g.
    // 40x30 gives 3600 pixel bytes.
    QByteArray bytes = QStringLiteral("P6\n%1 %2\n255\n").arg(width).arg(height).toLatin1();
    bytes += QByteArray(width * height * 3, '\x60');
    return bytes;
}

// Zero in every field means the file was missing, short or not a bitmap, so later comparisons fail
// instead of crashing.
struct BitmapHeader
{
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
};

// Uses the standard BMP layout: "BM" magic, then the info header with width at offset 18 and
// height at offset 22 as little-endian 32-bit values, and bits per pixel at 28 as 16 bits. Height
// is negative for top-down bitmaps, hence qAbs.
BitmapHeader bitmapHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(30);
    if (head.size() < 30 || !head.startsWith("BM"))
        return {};
    return {qFromLittleEndian<qint32>(head.constData() + 18),
            qAbs(qFromLittleEndian<qint32>(head.constData() + 22)),
            qFromLittleEndian<quint16>(head.constData() + 28)};
}

// README.md marks that the shared pools folder is present; realPools skips rather than fails
// without it.
bool sharedPoolsPresent()
{
    return QFile::exists(poolsDir() + QStringLiteral("/README.md"));
}

} // namespace

// QtTest runs the private slots in declaration order, and each slot with a _data companion runs
// once per row added there.
class TestImportOfficial : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void commandLine_data();
    void commandLine();
    void importedFields_data();
    void importedFields();
    void brokenRecords();
    void removedListed();
    void nothingReadable();
    void appendsToExistingPool();
    void figures_data();
    void figures();
    void realPools_data();
    void realPools();
};

// A failure here stops every later test with a message naming where the command must be
// dispatched, instead of each test failing on its own.
void TestImportOfficial::initTestCase()
{
    QTemporaryDir dir;
    const Run run = runTool({QStringLiteral("--help")}, dir.path());
    if (run.exitCode != 0)
        QFAIL("corvane-pool does not run import-official: its main() must dispatch the command to "
              "runImportOfficial (tools/corvane-pool/importofficial.h)");
}

// An empty stdoutStart or stderrPart means that stream is not checked for the row. Exit code 2
// marks a command that was refused before running.
void TestImportOfficial::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stdoutStart");
    QTest::addColumn<QString>("stderrPart");

    const QString text = casePath(QStringLiteral("removed.txt"));
    QTest::newRow("--help") << QStringList{"--help"} << 0
                            << "Usage: corvane-pool import-official DOCUMENT" << "";
    // -h appears before the incomplete --figures, yet the command still exits 0 with usage, so
    // help is honoured even when parsing would otherwise fail.
    QTest::newRow("help wins over a --figures without DIR")
        << QStringList{"-h", "--figures"} << 0 << "Usage: corvane-pool import-official" << "";
    QTest::newRow("no DOCUMENT") << QStringList() << 2 << "" << "missing DOCUMENT";
    QTest::newRow("two text files") << QStringList{text, text} << 2 << "" << "unexpected argument";
    QTest::newRow("--figures without DIR") << QStringList{text, "--figures"} << 2 << ""
                                           << "--figures needs a DIR";
    QTest::newRow("--figures twice") << QStringList{text, "--figures=a", "--figures", "b"} << 2 << ""
                                     << "--figures given twice";
    QTest::newRow("unknown option") << QStringList{text, "--pictures", "x"} << 2 << ""
                                    << "unknown option --pictures";
    QTest::newRow("text file missing") << QStringList{"no-such-pool.txt"} << 2 << ""
                                       << "cannot read no-such-pool.txt: the file does not exist";
    QTest::newRow("figures folder missing") << QStringList{text, "--figures", "no-such-dir"} << 2 << ""
                                            << "cannot read the figures folder no-such-dir";
    QTest::newRow("figures folder is a file") << QStringList{text, "--figures", text} << 2 << ""
                                              << "it is not a folder";
}

// Both streams are joined with newlines so a prefix or fragment can span lines; the joined text is
// printed when the check fails.
void TestImportOfficial::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, stdoutStart);
    QFETCH(QString, stderrPart);
    QTemporaryDir dir;
    const Run run = runTool(args, dir.path());
    QCOMPARE(run.exitCode, exitCode);
    if (!stdoutStart.isEmpty())
        QVERIFY2(run.out.join(QLatin1Char('\n')).startsWith(stdoutStart), qPrintable(run.out.join(QLatin1Char('\n'))));
    if (!stderrPart.isEmpty())
        QVERIFY2(run.err.join(QLatin1Char('\n')).contains(stderrPart), qPrintable(run.err.join(QLatin1Char('\n'))));
    // A command that did not run leaves no pool behind.
    QVERIFY(!QFile::exists(dir.filePath(QString::fromLatin1(kPoolFileName))));
}

// The last field is the answer as a number from 1 to 4 for A to D, e.g. answer B stored as "2" and
// (D) as "4". In the inline row, wrapped lines are joined with one space and trimmed, so "B. two"
// followed by "   more" becomes "two more".
void TestImportOfficial::importedFields_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("byte order mark, CR LF and headings")
        << "file:bom-crlf-headings.txt" << 0
        << QStringList{"X1A01", "Which antenna is half a wavelength long?", "A quarter-wave vertical",
                       "A half-wave dipole", "A five-eighths whip", "A rhombic", "2"};
    QTest::newRow("answer D after a group heading")
        << "file:bom-crlf-headings.txt" << 2
        << QStringList{"X1B01", "What does a power supply provide?", "Direct current", "Audio", "RF",
                       "Nothing", "1"};
    QTest::newRow("Windows-1252 text")
        << "file:windows-1252.txt" << 0
        << QStringList{"X4A01",
                       QStringLiteral("Which pattern shows 90\u00b0 off a dipole\u2019s axis \u2013 "
                                      "caf\u00e9 test?"),
                       "a null", "a lobe", "a circle", "a cardioid", "2"};
    QTest::newRow("wrapped text joined, choices trimmed")
        << "T1A01 (D)\nWhich one is\n  wrapped?  \nA.   one \nB. two\n   more\nC. three\nD. four\n~~\n"
        << 0 << QStringList{"T1A01", "Which one is wrapped?", "one", "two more", "three", "four", "4"};
}

// Stderr is compared before the exit code so that a failure shows the tool's messages.
void TestImportOfficial::importedFields()
{
    QFETCH(QString, source);
    QFETCH(int, index);
    QFETCH(QStringList, fields);
    QTemporaryDir dir;
    const Run run = runTool({textFile(source, dir)}, dir.path());
    QCOMPARE(run.err, QStringList());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(poolRows(dir.filePath(QString::fromLatin1(kPoolFileName))).at(index), fields);
}

// Exit code 1 with a pool written means some records failed while others were stored. Each message
// gives path:line and the question number, and the broken ones add nothing to the pool.
void TestImportOfficial::brokenRecords()
{
    QTemporaryDir dir;
    const QString text = casePath(QStringLiteral("broken-records.txt"));
    const Run run = runTool({text, QStringLiteral("--db"), QStringLiteral("b.db")}, dir.path());
    QCOMPARE(run.exitCode, 1);
    const QStringList expectedErr = {
        "corvane-pool: " + text + ":8: X3A02: answer letter E is not A, B, C or D; nothing of it was stored",
        "corvane-pool: " + text + ":15: X3A03: no choice D; nothing of it was stored",
        "corvane-pool: " + text + ":24: X3A04: choice C where choice B was expected; nothing of it was stored",
        "corvane-pool: " + text + ":28: X3A05: no answer letter such as (C) after the number; nothing of it was stored",
        "corvane-pool: 4 records could not be read"};
    QCOMPARE(run.err, expectedErr);
    QCOMPARE(run.out, QStringList{"imported 2 questions into b.db"});
    // The good records around the broken ones are stored.
    QCOMPARE(numbersOf(poolRows(dir.filePath(QStringLiteral("b.db")))),
             (QStringList{"X3A01", "X3A06"}));
}

// Removed questions are reported on stdout, not as errors, and the exit code stays 0; X2A02 to
// X2A05 are left out of the pool.
void TestImportOfficial::removedListed()
{
    QTemporaryDir dir;
    const Run run = runTool({casePath(QStringLiteral("removed.txt"))}, dir.path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QStringList());
    const QStringList expectedOut = {"skipped X2A02: marked removed or deleted",
                                     "skipped X2A03: marked removed or deleted",
                                     "skipped X2A04: marked removed or deleted",
                                     "skipped X2A05: marked removed or deleted",
                                     "imported 2 questions into tolvin2.mdb; skipped 4 removed questions"};
    QCOMPARE(run.out, expectedOut);
    QCOMPARE(numbersOf(poolRows(dir.filePath(QString::fromLatin1(kPoolFileName)))),
             (QStringList{"X2A01", "X2A06"}));
}

// Only a heading and prose: the tool exits 1 and must not create an empty pool file.
void TestImportOfficial::nothingReadable()
{
    QTemporaryDir dir;
    const Run run = runTool({textFile(QStringLiteral("SUBELEMENT T1\nNo questions here.\n"), dir)},
                            dir.path());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.join(QLatin1Char('\n')).contains(QLatin1String("no question could be read")),
             qPrintable(run.err.join(QLatin1Char('\n'))));
    QVERIFY(!QFile::exists(dir.filePath(QString::fromLatin1(kPoolFileName))));
}

// The first import must succeed so the second one meets an existing pool.
void TestImportOfficial::appendsToExistingPool()
{
    QTemporaryDir dir;
    const QString text = casePath(QStringLiteral("bom-crlf-headings.txt"));
    QCOMPARE(runTool({text}, dir.path()).exitCode, 0);
    // The same element again would duplicate every question: refused, naming the way out.
    const Run again = runTool({text}, dir.path());
    // A refusal exits 2, and the pool must still hold only the three rows from the first run.
    QCOMPARE(again.exitCode, 2);
    QVERIFY2(again.err.join(QLatin1Char('\n')).contains(QLatin1String("--replace")),
             qPrintable(again.err.join(QLatin1Char('\n'))));
    const QString pool = dir.filePath(QString::fromLatin1(kPoolFileName));
    QCOMPARE(numbersOf(poolRows(pool)), (QStringList{"X1A01", "X1A02", "X1B01"}));
    // With --replace the same text is accepted, and since every question is identical the summary
    // counts 0 new, 0 changed and 0 gone.
    const Run replaced = runTool({text, QStringLiteral("--replace")}, dir.path());
    QCOMPARE(replaced.exitCode, 0);
    QCOMPARE(replaced.out.last(), QStringLiteral("replaced 3 questions: 0 new, 0 changed, 0 gone"));
    QCOMPARE(numbersOf(poolRows(pool)), (QStringList{"X1A01", "X1A02", "X1B01"}));
    // Created with both tables, so the trainer can open it.
    QVERIFY(PoolStore::open(pool));
}

// Images are scaled to fit 800x600 with their aspect ratio kept: 1000x100 is scaled by 0.8 to
// 800x80, and 300x900 by 2/3 to 200x600. The rows for t-1.ppm, T1.PPM and T1.ppm each expect the
// output name T-1.bmp.
void TestImportOfficial::figures_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QSize>("imageSize");
    QTest::addColumn<QSize>("bitmapSize");

    QTest::newRow("t-1.ppm, small: kept as it is") << "t-1.ppm" << QSize(40, 30) << QSize(40, 30);
    QTest::newRow("T1.PPM, bare upper-case name") << "T1.PPM" << QSize(40, 30) << QSize(40, 30);
    QTest::newRow("too wide: scaled to 800 wide") << "t-1.ppm" << QSize(1000, 100) << QSize(800, 80);
    QTest::newRow("too high: scaled to 600 high") << "T1.ppm" << QSize(300, 900) << QSize(200, 600);
    QTest::newRow("exactly 800x600: kept") << "t-1.ppm" << QSize(800, 600) << QSize(800, 600);
}

void TestImportOfficial::figures()
{
    QFETCH(QString, image);
    QFETCH(QSize, imageSize);
    QFETCH(QSize, bitmapSize);
    QTemporaryDir dir;
    // The tool is given relative paths, so the images and pool folders are created under the work
    // folder it runs in.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("images")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("pool")));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("images/") + image),
                      ppm(imageSize.width(), imageSize.height())));
    // A non-image file in the figures folder must cause no warning or output line.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("images/notes.txt")), "not an image"));

    const Run run = runTool({casePath(QStringLiteral("figures.txt")), QStringLiteral("--db"),
                             QStringLiteral("pool/pool.db"), QStringLiteral("--figures"),
                             QStringLiteral("images")},
                            dir.path());
    // A figure without an image only warns on stderr; the exit code stays 0.
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QStringList{"corvane-pool: warning: no image for figure X9-9 in images (X5A03)"});
    const QStringList expectedOut = {
        QStringLiteral("figure T-1: %1 -> T-1.bmp (%2x%3)").arg(image).arg(bitmapSize.width()).arg(bitmapSize.height()),
        "imported 4 questions into pool/pool.db; 2 figure questions listed in table Figures"};
    QCOMPARE(run.out, expectedOut);

    // Converted once, into the pool's folder, named by the figure; the table holds the bare name.
    const QString pool = dir.filePath(QStringLiteral("pool/pool.db"));
    QCOMPARE(figureRows(pool), (QList<QStringList>{{"X5A01", "T-1.bmp"}, {"X5A02", "T-1.bmp"}}));
    // The bitmap sits next to pool/pool.db, not in the images folder, and must be written at 24
    // bits per pixel.
    const BitmapHeader header = bitmapHeader(dir.filePath(QStringLiteral("pool/T-1.bmp")));
    QCOMPARE(QSize(header.width, header.height), bitmapSize);
    QCOMPARE(header.bitsPerPixel, 24);
    // Two questions share figure T-1, but only one bitmap may exist, proving it was converted
    // once.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("pool"))).entryList({"*.bmp"}), QStringList{"T-1.bmp"});
}

void TestImportOfficial::realPools_data()
{
    QTest::addColumn<QString>("text");
    // The remaining columns give the expected question count, removed count, sorted bitmap names,
    // and number of Figures rows.
    QTest::addColumn<QString>("figures"); // folder with the pool's images, or empty
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QStringList>("bitmaps");
    QTest::addColumn<int>("figureQuestions");

    QTest::newRow("Technician 2026-2030 with t-1.png ...")
        << "technician-2026-2030/technician-2026-2030.txt" << "technician-2026-2030" << 409 << 0
        << QStringList{"T-1.bmp", "T-2.bmp", "T-3.bmp"} << 12;
    QTest::newRow("Technician 2022-2026 with T1.jpg ...")
        << "technician-2022-2026/technician-2022-2026.txt" << "technician-2022-2026" << 411 << 0
        << QStringList{"T-1.bmp", "T-2.bmp", "T-3.bmp"} << 12;
    QTest::newRow("Extra 2024-2028 with e5-1.png ...")
        << "extra-2024-2028/extra-2024-2028.txt" << "extra-2024-2028" << 599 << 0
        << QStringList{"E5-1.bmp", "E6-1.bmp", "E6-2.bmp", "E6-3.bmp", "E7-1.bmp", "E7-2.bmp",
                       "E7-3.bmp", "E9-1.bmp", "E9-2.bmp", "E9-3.bmp"}
        << 27;
    QTest::newRow("General 2015-2019, official layout")
        << "ncvec-text-2014-2020/general.txt" << "" << 462 << 2 << QStringList() << 0;
}

// Each stored row is compared field by field with ParseOfficialPool's result for the same file, so
// the tool must store exactly what the parser yields, in order.
void TestImportOfficial::realPools()
{
    QFETCH(QString, text);
    QFETCH(QString, figures);
    QFETCH(int, count);
    QFETCH(int, removed);
    QFETCH(QStringList, bitmaps);
    QFETCH(int, figureQuestions);
    if (!sharedPoolsPresent())
        QSKIP("the published pools are absent (" CORVANE_SHARED_DATA "/pools)");
    QTemporaryDir dir;
    const QString textPath = poolsDir() + QLatin1Char('/') + text;
    QStringList args = {textPath};
    if (!figures.isEmpty())
        args << QStringLiteral("--figures") << poolsDir() + QLatin1Char('/') + figures;
    const Run run = runTool(args, dir.path());
    QCOMPARE(run.err, QStringList());
    QCOMPARE(run.exitCode, 0);

    // The stored rows are the parsed questions, in order, with the answer as 1 to 4.
    const QString pool = dir.filePath(QString::fromLatin1(kPoolFileName));
    const QList<QStringList> rows = poolRows(pool);
    QCOMPARE(rows.size(), count);
    QFile file(textPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is decoded as UTF-8 here.
    const OfficialPool parsed = ParseOfficialPool(QString::fromUtf8(file.readAll()));
    QCOMPARE(parsed.removed.size(), removed);
    for (qsizetype i = 0; i < count; ++i) {
        const OfficialQuestion &question = parsed.questions.at(i);
        QCOMPARE(rows.at(i), QStringList({question.number, question.question}) + question.choices
                                 + QStringList{QString::number(question.answer)});
    }

    // The default pool lives in the work folder, so its bitmaps do too; the list is sorted by name
    // to match the expected order.
    QCOMPARE(QDir(dir.path()).entryList({"*.bmp"}, QDir::Files, QDir::Name), bitmaps);
    for (const QString &bitmap : bitmaps) {
        const BitmapHeader header = bitmapHeader(dir.filePath(bitmap));
        // Every converted image must fit within the 800x600 bound checked in figures.
        QVERIFY2(header.width > 0 && header.width <= 800 && header.height > 0 && header.height <= 600,
                 qPrintable(bitmap));
        QCOMPARE(header.bitsPerPixel, 24);
    }
    // Rows without a figures folder expect no Figures check, since figureQuestions is 0 there.
    if (!figures.isEmpty())
        QCOMPARE(figureRows(pool).size(), figureQuestions);
}

// The moc output is included because the Q_OBJECT test class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestImportOfficial)
#include "tst_importofficial.moc"
