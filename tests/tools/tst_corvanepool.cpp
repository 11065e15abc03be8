/*
 * Tests run the built corvane-pool as a separate process through runTool and its variants, then
 * judge the exit code, the lines printed to stdout and stderr, and the files left in a temporary
 * working folder. Pools are built directly with SqliteDb and the schema helpers (writePool, plus
 * Figures, Syllabus and Withdrawn tables where a case needs them), so the tool sees exactly the
 * rows a case names. poolRecords reads the stored rows back through PoolStore. Most slots are
 * data-driven: the _data function lists the rows, and the body builds the pool, runs one or more
 * commands and compares. Each run gets its own QTemporaryDir, so no two cases share files. Hashes
 * and folder listings taken before and after a run show whether a command changed the pool or left
 * extra files beside it.
 */
#include "core/text.h"
#include "pool/optionaltables.h"
#include "pool/poolstore.h"
#include "pool/sqlite.h"
#include "pool/figurecatalogue.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "../support/stoppedcommit.h"
#include "toolrun.h"

using namespace corvane;

namespace {

using corvane::test::Run;
using corvane::test::lines;
using corvane::test::runTool;


// Appends the name to the compile-time test data folder plus "cases/". Nothing checks that the
// file exists, so a wrong name only shows up later, when the file is opened or the tool reports it
// cannot read it.
QString casePath(const QString &name)
{
    return QStringLiteral(CORVANE_TEST_DATA "/cases/") + name;
}

// The sample text that importSample expects to yield nine records, G9A01 to G9D01, in that order.
QString samplePoolText()
{
    return QStringLiteral(CORVANE_SAMPLE_SOURCE "/pooltext/g9-sample.txt");
}

// Collects every row of table pool as a list of field strings. Callers compare these lists by
// position, so they rely on rowids() giving the rows in the order they were stored; importAppends,
// for one, expects the existing record first.
QList<QStringList> poolRecords(const QString &path)
{
    const auto store = PoolStore::open(path);
    QList<QStringList> records;
    for (const std::int64_t rowid : store->rowids(PoolTable()))
        records << *store->record(PoolTable(), rowid);
    return records;
}

// SHA-256 of the whole file. An empty QByteArray is returned when the file cannot be opened, so
// two unreadable files hash equal.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// A pool written without PoolStore, so that it has no indexes a check could be blamed for.
void writePool(const QString &path, const QList<QStringList> &records, const QList<QStringList> &hints)
{
    // Create mode, then CreatePoolSchema, lays down tables pool and Hints. Every field is bound as
    // text, so answers such as "0" or " 3" are stored exactly as written and left for check to
    // judge. Each record needs at least seven fields, because at(i) is read for i from 0 to 6.
    SqliteDb db(path, SqliteDb::Mode::Create);
    CreatePoolSchema(db);
    for (const QStringList &record : records) {
        // A fresh statement for each row. Placeholders 1 to 7 follow the pool's column order:
        // number, question, choices A to D, answer.
        Statement insert(db, QStringLiteral("INSERT INTO pool VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
        for (int i = 0; i < 7; ++i)
            insert.bind(i + 1, record.at(i));
        insert.step();
    }
    for (const QStringList &hint : hints) {
        // A hint is a pair of number and text. Its number need not match any question, which is
        // what the "hint without a question" case relies on.
        Statement insert(db, QStringLiteral("INSERT INTO Hints VALUES (?1, ?2)"));
        insert.bind(1, hint.at(0)).bind(2, hint.at(1));
        insert.step();
    }
}

// A bitmap such as the import writes, 40x30.
QByteArray bitmapBytes()
{
    // A gray 40x30 picture, encoded as BMP into memory. It serves as the intact bitmap and as the
    // starting point for the cut-short variant.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// Writes the bitmaps a row names: "NAME" a whole bitmap, "NAME=cut" one cut short,
// "NAME=text" a file of text.
bool writeBitmaps(const QString &folder, const QStringList &bitmaps)
{
    for (const QString &bitmap : bitmaps) {
        // The text after the first '=' gives the kind. It is empty for a plain name, so a whole
        // bitmap is written. For example, "T-2.bmp=cut" gives kind "cut" and file name "T-2.bmp".
        const QString kind = bitmap.section(QLatin1Char('='), 1);
        QByteArray bytes = bitmapBytes();
        // Dropping half the bytes keeps the start of the file but loses part of the picture data,
        // so the file exists yet cannot be read as a whole image.
        if (kind == QLatin1String("cut"))
            bytes.chop(bytes.size() / 2);
        else if (kind == QLatin1String("text"))
            bytes = "not a picture\n";
        // The file name is the part before '='. Any file already there is overwritten. The loop
        // returns false at the first failed open or short write, and files written before that
        // stay in place.
        QFile file(QDir(folder).filePath(bitmap.section(QLatin1Char('='), 0, 0)));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

// A record of seven fields in pool column order, with a fixed question and fixed choices and the
// answer defaulting to "2". Only the number and the answer vary between the rows built from it.
QStringList question(const QString &number, const QString &answer = QStringLiteral("2"))
{
    return {number, QStringLiteral("Which is it?"), QStringLiteral("one"), QStringLiteral("two"),
            QStringLiteral("three"), QStringLiteral("four"), answer};
}

} // namespace

// QTest runs each private slot as a test; every X_data slot supplies the rows that slot X then
// runs once per row.
class TestCorvanePool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void importSample();
    void importedFields_data();
    void importedFields();
    void importEncodings_data();
    void importEncodings();
    void importAppends();
    void brokenRecord_data();
    void brokenRecord();
    void check_data();
    void check();
    void checkOwnFigures_data();
    void checkOwnFigures();
    void checkSyllabus_data();
    void checkSyllabus();
    void checkCannotRead_data();
    void checkCannotRead();
    void stoppedCommitUndone_data();
    void stoppedCommitUndone();
    void importOnFullDisk_data();
    void importOnFullDisk();
    void commandLine_data();
    void commandLine();
    void hostilePool_data();
    void hostilePool();
};

void TestCorvanePool::importSample()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Without --db the tool writes its default pool file, kPoolFileName, in the working folder,
    // which is why the summary line names tolvin2.mdb. stdout holds one line per record with its
    // answer, then the summary.
    const Run run = runTool({QStringLiteral("import-text"), samplePoolText()}, dir.path());
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err.join(QLatin1Char('\n'))));
    const QStringList expectedOut = {"G9A01  answer 3", "G9A02  answer 1", "G9A03  answer 4",
                                     "G9B01  answer 2", "G9B02  answer 3", "G9B03  answer 1",
                                     "G9C01  answer 2", "G9C02  answer 4", "G9D01  answer 3",
                                     "imported 9 records into tolvin2.mdb"};
    QCOMPARE(run.out, expectedOut);

    const QList<QStringList> records = poolRecords(dir.filePath(QString::fromLatin1(kPoolFileName)));
    QCOMPARE(records.size(), 9);
    // Each imported record is expected to keep its raw text: the question ends at its "?", the
    // answer is one digit from 1 to 4, and every choice keeps the space after its letter marker
    // and its line break.
    for (const QStringList &record : records) {
        QVERIFY(record.at(1).endsWith(QLatin1Char('?')));
        QVERIFY(QStringList({"1", "2", "3", "4"}).contains(record.at(6)));
        for (int choice = 2; choice <= 5; ++choice)
            QVERIFY2(record.at(choice).startsWith(QLatin1Char(' ')) && record.at(choice).endsWith(QLatin1Char('\n')),
                     qPrintable(record.at(0)));
    }

    // A clean import passes the check.
    const Run check = runTool({QStringLiteral("check")}, dir.path());
    QCOMPARE(check.exitCode, 0);
}

void TestCorvanePool::importedFields_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("fields");

    // The index is a position in poolRecords. The three rows cover the record right after the
    // heading, one in the middle, and the last one, which is ended by the end of the text rather
    // than by a next record.
    QTest::newRow("first record, after the heading")
        << 0
        << QStringList{"G9A01",
                       "Which property of a feed line sets the ratio of voltage to current in a wave "
                       "travelling along it?",
                       " Its electrical length\n", " The frequency of the signal on it\n",
                       " Its characteristic impedance, set by conductor size, spacing and the "
                       "insulation between them\n",
                       " The output power of the transmitter\n", "3"};
    QTest::newRow("record in the middle")
        << 3
        << QStringList{"G9B01", "About how long is a half-wave dipole cut for 14.2 MHz?",
                       " 16 feet\n", " 33 feet\n", " 66 feet\n", " 132 feet\n", "2"};
    QTest::newRow("last record, ended by the end of the text")
        << 8
        << QStringList{"G9D01",
                       "What does a choke balun do when it is placed between a coaxial cable and a "
                       "dipole?",
                       " It raises the output power of the transmitter\n",
                       " It filters harmonics out of the transmitted signal\n",
                       " It reduces common-mode current on the outside of the coax shield\n",
                       " It turns the dipole into a vertical radiator\n", "3"};
}

void TestCorvanePool::importedFields()
{
    QFETCH(int, index);
    QFETCH(QStringList, fields);
    QTemporaryDir dir;
    // Here --db is given as a separate argument; importAppends uses the "--db=FILE" spelling, so
    // both forms are exercised.
    const QString db = dir.filePath(QStringLiteral("pool.db"));
    QCOMPARE(runTool({QStringLiteral("import-text"), samplePoolText(), QStringLiteral("--db"), db},
                     dir.path())
                 .exitCode,
             0);
    QCOMPARE(poolRecords(db).at(index), fields);
}

void TestCorvanePool::importEncodings_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("choiceD");

    // All three files must decode to this same question. That means the degree sign, en dash and é
    // must come out right from UTF-8 after a byte order mark and from Windows-1252. In the CRLF
    // row only choice D differs, keeping "\r\n".
    const QString question = QStringLiteral("Which pattern does a dipole show 90\u00b0 off its axis "
                                            "\u2013 caf\u00e9 test?");
    QTest::newRow("UTF-8 with a byte order mark") << "utf8-bom.txt" << question << " d\n";
    QTest::newRow("Windows-1252") << "windows-1252.txt" << question << " d\n";
    QTest::newRow("Windows line breaks stay in the fields") << "crlf.txt" << question << " d\r\n";
}

void TestCorvanePool::importEncodings()
{
    QFETCH(QString, file);
    QFETCH(QString, question);
    QFETCH(QString, choiceD);
    QTemporaryDir dir;
    const Run run = runTool({QStringLiteral("import-text"), casePath(file)}, dir.path());
    QCOMPARE(run.exitCode, 0);
    // Each encoding case file holds a single record, G9B01, with answer 4.
    const QList<QStringList> records = poolRecords(dir.filePath(QString::fromLatin1(kPoolFileName)));
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.at(0).at(0), QStringLiteral("G9B01"));
    QCOMPARE(records.at(0).at(1), question);
    QCOMPARE(records.at(0).at(5), choiceD);
    QCOMPARE(records.at(0).at(6), QStringLiteral("4"));
}

void TestCorvanePool::importAppends()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("existing.mdb"));
    // An existing pool with one question and one hint. The import must append, not replace: 1 + 9
    // = 10 records, T1A01 still first and G9D01 last. The summary names the given path instead of
    // the default file name.
    writePool(db, {question(QStringLiteral("T1A01"))}, {{QStringLiteral("T1A01"), QStringLiteral("hint")}});
    const Run run = runTool({QStringLiteral("import-text"), samplePoolText(), QStringLiteral("--db=") + db},
                            dir.path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out.last(), QStringLiteral("imported 9 records into ") + db);
    const QList<QStringList> records = poolRecords(db);
    QCOMPARE(records.size(), 10);
    QCOMPARE(records.first().first(), QStringLiteral("T1A01"));
    QCOMPARE(records.last().first(), QStringLiteral("G9D01"));
}

void TestCorvanePool::brokenRecord_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("missing");

    // The line in the text where the broken record starts, which the error message must quote.
    QTest::addColumn<int>("line");

    // stored lists the numbers imported before the broken record. An empty list means the tool
    // must leave no pool file at all. Here the third record lacks "B.", so G9A01 and G9A02 are
    // stored and two lines reach stdout.
    QTest::newRow("third record without B., two stored")
        << "broken-third-record.txt" << QStringList{"G9A01", "G9A02"} << "record 3 (G9A03)"
        << "no choice marker B., searched from position " << 11;
    QTest::newRow("first record without question mark, none stored, no pool left")
        << "no-question-mark.txt" << QStringList{} << "record 1 (G9A01)"
        << "no \"?\" ending the question, searched from position " << 1;
    QTest::newRow("first record without B. would swallow the second: none stored, no pool left")
        << "swallowing-record.txt" << QStringList{} << "record 1 (G9A01)"
        << "no choice marker B. before the next record G9A02 at position " << 1;
}

void TestCorvanePool::brokenRecord()
{
    QFETCH(QString, file);
    QFETCH(QStringList, stored);
    QFETCH(QString, record);
    QFETCH(QString, missing);
    QFETCH(int, line);

    QFile text(casePath(file));
    QVERIFY(text.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(text.readAll());
    // The five characters after '(' in the record column are the record number, for example
    // "G9A03". Its first index in the file plus one gives the 1-based character the message must
    // quote, so a record at the very start gives character 1. This assumes the number first
    // appears where the record starts.
    const qsizetype start = content.indexOf(record.mid(record.indexOf(QLatin1Char('(')) + 1, 5)) + 1;

    QTemporaryDir dir;
    const Run run = runTool({QStringLiteral("import-text"), casePath(file)}, dir.path());
    // A broken record is a content problem and gives exit code 1. Unreadable input or a failed
    // store gives 2 in the other tests.
    QCOMPARE(run.exitCode, 1);
    QVERIFY(!run.err.isEmpty());
    const QString &message = run.err.first();
    QVERIFY2(message.startsWith(QStringLiteral("corvane-pool: ")), qPrintable(message));
    QVERIFY2(message.contains(record), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("starting at line %1 (character %2) ").arg(line).arg(start)),
             qPrintable(message));
    QVERIFY2(message.contains(missing), qPrintable(message));

    // A pool the command made is removed again when nothing was stored in it.
    const QString db = dir.filePath(QString::fromLatin1(kPoolFileName));
    QCOMPARE(QFileInfo::exists(db), !stored.isEmpty());
    QStringList numbers;
    if (!stored.isEmpty()) {
        for (const QStringList &fields : poolRecords(db))
            numbers << fields.first();
    }
    QCOMPARE(numbers, stored);
    // stdout carries one line per stored record, so its line count equals the number of stored
    // records.
    QCOMPARE(run.out.size(), stored.size());
}

void TestCorvanePool::check_data()
{
    QTest::addColumn<QList<QStringList>>("records");
    QTest::addColumn<QList<QStringList>>("hints");
    QTest::addColumn<QStringList>("bitmaps");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("problems");

    // The first catalogue entry, its first question number and its bitmap name. A pool holding
    // that question, with no Figures table of its own, needs that bitmap beside it.
    const FigureRow &figure = FigureCatalogue().front();
    const QString figured = figure.numbers.first();
    const QString hint = QStringLiteral("think");
    const QList<QStringList> none;

    // The hint number "g9a01" is lower case yet raises no problem, so hints must match questions
    // regardless of letter case. The summary then counts 3 questions and 1 hint.
    QTest::newRow("clean pool")
        << QList<QStringList>{question("G9A01"), question("T0A01", "4"), question("E1A01", "1")}
        << QList<QStringList>{{"g9a01", hint}} << QStringList{} << 0 << QStringList{};
    // Each number breaks one rule, and the expected line names that rule. Rows are counted from 1
    // in insertion order. The leading space makes " G9A01" six characters long.
    QTest::newRow("numbers not of the format")
        << QList<QStringList>{question("G9a01"), question("X1A01"), question("A0A01"),
                              question("G9A1"), question("G9AB1"), question(" G9A01")}
        << none << QStringList{} << 1
        << QStringList{"pool row 1 (G9a01): question number \"G9a01\" has no capital group letter in place 3",
                       "pool row 2 (X1A01): question number \"X1A01\" does not start with a pool letter G, A, E, N or T",
                       "pool row 3 (A0A01): question number \"A0A01\" has no topic digit of pool A in place 2",
                       "pool row 4 (G9A1): question number \"G9A1\" is not five characters long",
                       "pool row 5 (G9AB1): question number \"G9AB1\" does not end in two digits",
                       "pool row 6 ( G9A01): question number \" G9A01\" is not five characters long"};
    // "g9a02" is reported once for its letter and is also counted as a duplicate of G9A02, with
    // the upper-case form in the message. Per-row problems are expected before the duplicate
    // lines.
    QTest::newRow("duplicate numbers, letter case ignored")
        << QList<QStringList>{question("G9A01"), question("G9A02"), question("G9A01"), question("g9a02")}
        << none << QStringList{} << 1
        << QStringList{"pool row 4 (g9a02): question number \"g9a02\" does not start with a pool letter G, A, E, N or T",
                       "pool rows 1, 3: question number G9A01 is used 2 times",
                       "pool rows 2, 4: question number G9A02 is used 2 times"};
    // The answer must be exactly one of the four digits, so "" and " 3" fail just like 0 and 5.
    QTest::newRow("answers not 1 to 4")
        << QList<QStringList>{question("G9A01", "0"), question("G9A02", "5"), question("G9A03", ""),
                              question("G9A04", " 3")}
        << none << QStringList{} << 1
        << QStringList{"pool row 1 (G9A01): answer \"0\" is not 1, 2, 3 or 4",
                       "pool row 2 (G9A02): answer \"5\" is not 1, 2, 3 or 4",
                       "pool row 3 (G9A03): answer \"\" is not 1, 2, 3 or 4",
                       "pool row 4 (G9A04): answer \" 3\" is not 1, 2, 3 or 4"};
    // " \n" counts as empty just like "", so a field holding only whitespace is judged empty.
    // Choices A to D are fields 2 to 5.
    QTest::newRow("empty question and choices")
        << QList<QStringList>{{"G9A01", "", "a", "b", "c", "d", "1"},
                              {"G9A02", "Why?", "a", " \n", "c", "", "1"}}
        << none << QStringList{} << 1
        << QStringList{"pool row 1 (G9A01): question is empty",
                       "pool row 2 (G9A02): choice B is empty",
                       "pool row 2 (G9A02): choice D is empty"};
    // Hints rows are counted within table Hints: the second hint, G9A09, has no question.
    QTest::newRow("hint without a question")
        << QList<QStringList>{question("G9A01")}
        << QList<QStringList>{{"G9A01", hint}, {"G9A09", hint}} << QStringList{} << 1
        << QStringList{"Hints row 2 (G9A09): no question has this number"};
    // Choice B holds the lines of a following record ("G9A02: How? 1" with markers), the way a
    // wrong cut would leave them. The check must name that swallowed number.
    QTest::newRow("a field holding another record, from an earlier cut")
        << QList<QStringList>{{"G9A01", "Why?", "one\n", "three\nD. four\nG9A02: How? 1\nA. a\nB. b\n", "c", "d", "2"},
                              question("G9A03")}
        << none << QStringList{} << 1
        << QStringList{"pool row 1 (G9A01): choice B holds another record (G9A02 with its question "
                       "and choices); the record was cut wrongly"};
    // The missing-bitmap message ends with the pool's folder, which differs for each temporary
    // folder. This is why problems are compared by prefix only.
    QTest::newRow("diagram bitmap missing from the pool's folder")
        << QList<QStringList>{question(figured)} << none << QStringList{} << 1
        << QStringList{QStringLiteral("figure of %1: bitmap %2 is missing from ").arg(figured, figure.bitmap)};
    QTest::newRow("diagram bitmap beside the pool")
        << QList<QStringList>{question(figured)} << none << QStringList{figure.bitmap} << 0
        << QStringList{};
    // The cut-short and text cases give the same prefix; the reason in parentheses may differ and
    // is not compared.
    QTest::newRow("diagram bitmap cut short")
        << QList<QStringList>{question(figured)} << none << QStringList{figure.bitmap + "=cut"} << 1
        << QStringList{QStringLiteral("figure of %1: bitmap %2 is no image that can be read (").arg(figured, figure.bitmap)};
    QTest::newRow("diagram bitmap that is text")
        << QList<QStringList>{question(figured)} << none << QStringList{figure.bitmap + "=text"} << 1
        << QStringList{QStringLiteral("figure of %1: bitmap %2 is no image that can be read (").arg(figured, figure.bitmap)};
    // What a writer stopped while creating a pool leaves must not pass as clean.
    QTest::newRow("no question at all") << none << none << QStringList{} << 1
                                        << QStringList{"the pool holds no question"};
}

void TestCorvanePool::check()
{
    QFETCH(QList<QStringList>, records);
    QFETCH(QList<QStringList>, hints);
    QFETCH(QStringList, bitmaps);
    QFETCH(int, exitCode);
    QFETCH(QStringList, problems);

    QTemporaryDir dir;
    const QString db = dir.filePath(QString::fromLatin1(kPoolFileName));
    // The pool and its bitmaps are written first, and the file's hash and the folder listing are
    // taken before the run.
    writePool(db, records, hints);
    QVERIFY(writeBitmaps(dir.path(), bitmaps));
    const QByteArray before = fileHash(db);
    const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files);

    // check without --db reads kPoolFileName in the working folder. stderr must stay empty even
    // when problems are found: they go to stdout one per line, followed by the summary.
    const Run run = runTool({QStringLiteral("check")}, dir.path());
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(run.err.isEmpty());
    QCOMPARE(run.out.size(), problems.size() + 1);
    for (qsizetype i = 0; i < problems.size(); ++i)
        QVERIFY2(run.out.at(i).startsWith(problems.at(i)), qPrintable(run.out.at(i)));
    // The summary counts problems in singular or plural: 1 gives "1 problem found", 3 gives "3
    // problems found". With no problems it counts the questions and hints written.
    QCOMPARE(run.out.last(),
             problems.isEmpty()
                 ? QStringLiteral("tolvin2.mdb: no problems found in %1 questions and %2 hints")
                       .arg(records.size())
                       .arg(hints.size())
                 : QStringLiteral("tolvin2.mdb: %1 problem%2 found")
                       .arg(problems.size())
                       .arg(problems.size() == 1 ? "" : "s"));

    // Nothing changed: the same bytes, no journal or index left behind.
    QCOMPARE(fileHash(db), before);
    // An identical file list shows that no journal, index or other file was left beside the pool.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), filesBefore);
}

void TestCorvanePool::checkOwnFigures_data()
{
    QTest::addColumn<QList<QStringList>>("records");
    QTest::addColumn<QList<QStringList>>("figures"); // rows of the pool's table Figures
    QTest::addColumn<QStringList>("bitmaps");
    QTest::addColumn<QStringList>("problems");

    // One question for every number of every catalogue row, and no bitmaps. Since checkOwnFigures
    // always creates an empty Figures table, the first row expects the catalogue to be ignored.
    QList<QStringList> catalogued;
    for (const FigureRow &row : FigureCatalogue()) {
        for (const QString &number : row.numbers)
            catalogued << question(number);
    }
    QTest::newRow("catalogue numbers not listed: no catalogue bitmap wanted")
        << catalogued << QList<QStringList>{} << QStringList{} << QStringList{};
    QTest::newRow("listed bitmap beside the pool")
        << QList<QStringList>{question("T6B06"), question("T6B07")}
        << QList<QStringList>{{"T6B06", "T-2.bmp"}, {"T6B07", "T-2.bmp"}} << QStringList{"T-2.bmp"}
        << QStringList{};
    QTest::newRow("listed bitmap that is no picture")
        << QList<QStringList>{question("T6B06")} << QList<QStringList>{{"T6B06", "T-2.bmp"}}
        << QStringList{"T-2.bmp=text"} << QStringList{"figure of T6B06: bitmap T-2.bmp is no image that can be read ("};
    // T6B06 and T6B07 share the missing T-2.bmp, so one message names both numbers. T-3.bmp is
    // present, so T6B08 raises nothing.
    QTest::newRow("listed bitmap missing")
        << QList<QStringList>{question("T6B06"), question("T6B07"), question("T6B08")}
        << QList<QStringList>{{"T6B06", "T-2.bmp"}, {"T6B07", "T-2.bmp"}, {"T6B08", "T-3.bmp"}}
        << QStringList{"T-3.bmp"} << QStringList{"figure of T6B06, T6B07: bitmap T-2.bmp is missing from "};
    // A name with "../" is refused as not a plain file name, so bitmaps are looked for only in the
    // pool's own folder.
    QTest::newRow("a bitmap name with a folder")
        << QList<QStringList>{question("T6B06")} << QList<QStringList>{{"T6B06", "../T-2.bmp"}}
        << QStringList{} << QStringList{"figure of T6B06: bitmap ../T-2.bmp is not a plain file name in "};
    // A Figures row for T6B09, which has no question, raises no problem.
    QTest::newRow("a row without its question")
        << QList<QStringList>{question("T6B06")} << QList<QStringList>{{"T6B09", "T-2.bmp"}}
        << QStringList{} << QStringList{};
}

void TestCorvanePool::checkOwnFigures()
{
    // A pool with its own table Figures is checked against that table alone, as the trainer
    // shows it.
    QFETCH(QList<QStringList>, records);
    QFETCH(QList<QStringList>, figures);
    QFETCH(QStringList, bitmaps);
    QFETCH(QStringList, problems);

    QTemporaryDir dir;
    const QString db = dir.filePath(QString::fromLatin1(kPoolFileName));
    writePool(db, records, {});
    {
        // The pool is reopened read-write to add table Figures. The SqliteDb goes out of scope at
        // the end of the block, before the tool is run.
        SqliteDb pool(db, SqliteDb::Mode::ReadWrite);
        CreateFiguresTable(pool);
        for (const QStringList &figure : figures) {
            Statement insert(pool, QStringLiteral("INSERT INTO Figures VALUES (?1, ?2)"));
            insert.bind(1, figure.at(0)).bind(2, figure.at(1));
            insert.step();
        }
    }
    QVERIFY(writeBitmaps(dir.path(), bitmaps));

    const Run run = runTool({QStringLiteral("check")}, dir.path());
    // Exit 0 when no problem is expected, 1 otherwise. Only line prefixes and the line count are
    // checked here, not stderr.
    QCOMPARE(run.exitCode, problems.isEmpty() ? 0 : 1);
    QCOMPARE(run.out.size(), problems.size() + 1);
    for (qsizetype i = 0; i < problems.size(); ++i)
        QVERIFY2(run.out.at(i).startsWith(problems.at(i)), qPrintable(run.out.at(i)));
}

void TestCorvanePool::checkSyllabus_data()
{
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("groups");    // of table Syllabus
    // The list {"none"} means no Withdrawn table is created, while an empty list means the table
    // exists but is empty.
    QTest::addColumn<QStringList>("withdrawn"); // table Withdrawn; "none": no such table
    QTest::addColumn<QStringList>("problems");

    // T1A02 is absent from the numbering but listed in Withdrawn, so the gap raises no problem.
    QTest::newRow("whole, the hole withdrawn")
        << QStringList{"T1A01", "T1A03", "T1B01"} << QStringList{"T1A", "T1B"} << QStringList{"T1A02"}
        << QStringList();
    // T1B has no question. T2A starts at 05, so 01 to 04 are reported as one range. Withdrawn
    // exists but is empty.
    QTest::newRow("pages lost: a group without questions, the start of the next")
        << QStringList{"T1A01", "T2A05", "T2A06"} << QStringList{"T1A", "T1B", "T2A"} << QStringList()
        << QStringList{"Syllabus group T1B: no question of the pool is in it",
                       "group T2A: T2A01-T2A04 are missing from its numbering and not listed in table Withdrawn"};
    // Without table Withdrawn only the empty group is reported; the gap at T1A02 is not judged.
    QTest::newRow("no table Withdrawn: holes cannot be judged")
        << QStringList{"T1A01", "T1A03"} << QStringList{"T1A", "T1B"} << QStringList{"none"}
        << QStringList{"Syllabus group T1B: no question of the pool is in it"};
    // With no Syllabus table, nothing is reported, even without a Withdrawn table.
    QTest::newRow("no syllabus: nothing to judge by")
        << QStringList{"T1A01", "T1A03"} << QStringList() << QStringList{"none"} << QStringList();
}

void TestCorvanePool::checkSyllabus()
{
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, withdrawn);
    QFETCH(QStringList, problems);
    QTemporaryDir dir;
    const QString db = dir.filePath(QString::fromLatin1(kPoolFileName));
    QList<QStringList> records;
    for (const QString &number : numbers)
        records << question(number);
    writePool(db, records, {});
    {
        SqliteDb pool(db, SqliteDb::Mode::ReadWrite);
        if (!groups.isEmpty()) {
            CreateSyllabusTable(pool);
            QList<SyllabusRow> rows;
            // Every group gets the same text and std::nullopt for its last field; only the group
            // names matter to these cases.
            for (const QString &group : groups)
                rows << SyllabusRow{group, QStringLiteral("a group"), std::nullopt};
            AppendSyllabus(pool, rows);
        }
        if (withdrawn != QStringList{"none"}) {
            CreateWithdrawnTable(pool);
            AppendWithdrawn(pool, withdrawn);
        }
    }
    const Run run = runTool({QStringLiteral("check")}, dir.path());
    QCOMPARE(run.exitCode, problems.isEmpty() ? 0 : 1);
    // All lines but the last summary must equal problems exactly, in the same order.
    QCOMPARE(run.out.mid(0, run.out.size() - 1), problems);
}

void TestCorvanePool::checkCannotRead_data()
{
    QTest::addColumn<QString>("content"); // "missing", "text" or "no hints"
    QTest::addColumn<QString>("reason");

    // "missing" creates nothing, so the path given to --db does not exist.
    QTest::newRow("missing file") << "missing" << "the file does not exist";
    QTest::newRow("empty file") << "empty" << "the file is empty";
    QTest::newRow("a text file") << "text" << "it is not a question pool database";
    QTest::newRow("database without table Hints") << "no hints" << "it has no table Hints";
}

void TestCorvanePool::checkCannotRead()
{
    QFETCH(QString, content);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("pool.mdb"));
    // "empty" opens the file for writing and writes nothing, leaving a zero-byte file; "text"
    // writes one line of text.
    if (content == QLatin1String("text") || content == QLatin1String("empty")) {
        QFile file(db);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (content == QLatin1String("text"))
            file.write("G9A01: not a database? 1\n");
    } else if (content == QLatin1String("no hints")) {
        // A real database with a pool table but no Hints table.
        SqliteDb sqlite(db, SqliteDb::Mode::Create);
        sqlite.exec("CREATE TABLE pool (GNumber TEXT, Question TEXT, A TEXT, B TEXT, C TEXT, "
                    "D TEXT, answer TEXT)");
    }
    const Run run = runTool({QStringLiteral("check"), QStringLiteral("--db"), db}, dir.path());
    // Exit 2 and exactly one stderr line, which names the path and the reason.
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.err, QStringList{QStringLiteral("corvane-pool: cannot read %1: %2").arg(db, reason)});
}

void TestCorvanePool::stoppedCommitUndone_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("out"); // the start of the first line printed

    // out is the prefix the first stdout line must start with. For "progress" it is empty, and
    // value(0) gives an empty string when nothing was printed, so any output passes.
    QTest::newRow("check") << QStringList{"check"} << "tolvin2.mdb: no problems found in 2 questions";
    QTest::newRow("progress") << QStringList{"progress"} << "";
    // import-official reads pool.txt, which this test writes. With --dry-run it must report the
    // record without storing it.
    QTest::newRow("import-official --dry-run")
        << QStringList{"import-official", "pool.txt", "--dry-run"} << "element X; 1 question";
}

// A journal left by a writer killed during its commit is played back by the first program that
// opens the pool where it may write, even one that only reads: the pool is as before the commit.
void TestCorvanePool::stoppedCommitUndone()
{
    QFETCH(QStringList, args);
    QFETCH(QString, out);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("whole")));
    const QString whole = dir.filePath(QStringLiteral("whole/") + QString::fromLatin1(kPoolFileName));
    writePool(whole, {question("G9A01"), question("G9A02")}, {});
    const QString db = dir.filePath(QString::fromLatin1(kPoolFileName));
    // whole keeps the two-question pool as written, and db is made from it by copyStoppedCommit.
    // Afterwards db must hold the same records as whole, with its journal gone.
    QVERIFY(corvane::test::copyStoppedCommit(whole, db));
    QFile text(dir.filePath(QStringLiteral("pool.txt")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    // One record in the form "number (element)", then the question and the choices A to D;
    // import-official reads it in the third row.
    text.write("X1A01 (A)\nWhich?\nA. a\nB. b\nC. c\nD. d\n");
    text.close();

    const Run run = runTool(args, dir.path());
    QCOMPARE(run.err, QStringList());
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.value(0).startsWith(out), qPrintable(run.out.join(QLatin1Char('\n'))));
    // No -journal file may remain after any of the three commands.
    QVERIFY(!QFile::exists(db + QStringLiteral("-journal")));
    QCOMPARE(poolRecords(db), poolRecords(whole));
}

void TestCorvanePool::importOnFullDisk_data()
{
    QTest::addColumn<bool>("existing"); // a pool with the sample's 9 records before
    QTest::addColumn<bool>("smallDisk"); // a 4 MB file system; else each file held to 256 kB

    QTest::newRow("new pool, files held to 256 kB") << false << false;
    QTest::newRow("existing pool, files held to 256 kB") << true << false;
    QTest::newRow("new pool, a 4 MB disk") << false << true;
    QTest::newRow("existing pool, a 4 MB disk") << true << true;
}

// A disk that fills in the middle of import-text: the records stored before stay, the message
// says how many, and the pool is left in its usual journal, without a log or its index beside
// it, nor a temporary file.
void TestCorvanePool::importOnFullDisk()
{
    QFETCH(bool, existing);
    QFETCH(bool, smallDisk);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // 2,000 records of about 1.3 kB each.
    const auto numberOf = [](int i) {
        // i / 99 picks the group letter and i % 99 + 1 the two-digit number: 0 gives G9A01, 98
        // gives G9A99, 99 gives G9B01, and 1999 gives G9U20.
        return QStringLiteral("G9%1%2").arg(QChar(u'A' + i / 99)).arg(i % 99 + 1, 2, 10, QLatin1Char('0'));
    };
    QByteArray text;
    for (int i = 0; i < 2000; ++i) {
        // Each record carries 1200 x's in its question, so 2000 records make far more text than
        // the 256 kB file limit allows. The run must therefore stop part way.
        text += QStringLiteral("%1: Which one %2? 2\nA. one\nB. two\nC. three\nD. four\n")
                    .arg(numberOf(i), QString(1200, QLatin1Char('x')))
                    .toUtf8();
    }
    QFile file(dir.filePath(QStringLiteral("many.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();

    const int before = existing ? 9 : 0;
    // With existing set, the sample is imported first, so pool.mdb holds 9 records before the
    // limited run.
    if (existing)
        QCOMPARE(runTool({QStringLiteral("import-text"), samplePoolText(), QStringLiteral("--db"), QStringLiteral("pool.mdb")},
                         dir.path()).exitCode,
                 0);
    const QStringList args = {QStringLiteral("import-text"), file.fileName(), QStringLiteral("--db"), QStringLiteral("pool.mdb")};
    Run run;
    QString result = dir.path();
    if (smallDisk) {
        const std::optional<Run> ran = corvane::test::runToolOnSmallDisk(
            args, dir.path(), 4 * 1024 * 1024, existing ? QStringList{"pool.mdb"} : QStringList());
        if (!ran)
            QSKIP("No mount namespace can be made here (unshare needs privileges or user namespaces), "
                  "so no small disk can be mounted.");
        run = *ran;
        result = dir.filePath(QStringLiteral("result"));
    } else {
        run = corvane::test::runToolWithFileLimit(args, dir.path(), 256 * 1024);
    }
    // A full disk gives exit 2. stdout has one line per stored record, and that count must lie
    // strictly between 0 and 2000.
    QCOMPARE(run.exitCode, 2);
    const qsizetype stored = run.out.size();
    QVERIFY2(stored > 0 && stored < 2000, qPrintable(QString::number(stored)));
    QCOMPARE(run.err.size(), 1);
    const QString said = run.err.first();
    // The message names the first unstored record by its 1-based position and number. For example,
    // 150 stored gives "record 151 (G9B52)", and the message ends with the stored count.
    QVERIFY2(said.startsWith(QStringLiteral("corvane-pool: cannot store record %1 (%2) in pool.mdb: ")
                                 .arg(stored + 1)
                                 .arg(numberOf(int(stored))))
                 && said.endsWith(QStringLiteral("; %1 stored before it").arg(Plural(stored, "record"))),
             qPrintable(said));
    // Only the small disk must say "the disk is full"; the reason given under the file-size limit
    // is not checked.
    if (smallDisk)
        QVERIFY2(said.contains(QLatin1String("the disk is full")), qPrintable(said));

    const QString pool = QDir(result).filePath(QStringLiteral("pool.mdb"));
    QFile header(pool);
    QVERIFY(header.open(QIODevice::ReadOnly));
    // Byte 18 of an SQLite file header is the write version: 1 for the rollback journal, 2 for
    // write-ahead logging.
    QCOMPARE(int(header.read(20).at(18)), 1); // the rollback journal, not the write-ahead log
    header.close();
    QStringList left = QDir(result).entryList(QDir::Files);
    // many.txt is the input, so it is dropped from the list. In the small-disk result folder it is
    // absent, and removeOne does nothing.
    left.removeOne(QStringLiteral("many.txt"));
    QCOMPARE(left, QStringList{"pool.mdb"});
    // The pool holds the earlier records plus every record reported on stdout, so each reported
    // record was committed.
    QCOMPARE(poolRecords(pool).size(), before + stored);
}

void TestCorvanePool::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("firstLine"); // of stdout when 0, of stderr otherwise

    // Help output goes to stdout with exit 0. Usage errors exit 2 with a single line on stderr.
    QTest::newRow("tool help") << QStringList{"--help"} << 0 << "Usage: corvane-pool COMMAND [OPTIONS]";
    QTest::newRow("import-text help")
        << QStringList{"import-text", "--help"} << 0 << "Usage: corvane-pool import-text POOLTEXT [--db FILE]";
    QTest::newRow("check help") << QStringList{"check", "-h"} << 0 << "Usage: corvane-pool check [--db FILE]";
    QTest::newRow("no command")
        << QStringList{} << 2 << "corvane-pool: no command given (see \"corvane-pool --help\")";
    QTest::newRow("unknown command")
        << QStringList{"export"} << 2 << "corvane-pool: unknown command \"export\" (see \"corvane-pool --help\")";
    QTest::newRow("import-text without POOLTEXT")
        << QStringList{"import-text"} << 2
        << "corvane-pool import-text: missing POOLTEXT (see \"corvane-pool import-text --help\")";
    QTest::newRow("unknown option")
        << QStringList{"check", "--fix"} << 2
        << "corvane-pool check: unknown option --fix (see \"corvane-pool check --help\")";
    QTest::newRow("--db without FILE")
        << QStringList{"import-text", "x.txt", "--db"} << 2
        << "corvane-pool import-text: --db needs a FILE (see \"corvane-pool import-text --help\")";
    QTest::newRow("missing pool text")
        << QStringList{"import-text", "absent.txt"} << 2
        << "corvane-pool: cannot read absent.txt: the file does not exist";
    QTest::newRow("pool text is a folder")
        << QStringList{"import-text", "."} << 2 << "corvane-pool: cannot read .: it is a folder";
    // /etc/hostname serves as an existing text file with no record in it; finding nothing to
    // import is a content problem, exit 1.
    QTest::newRow("pool text without any record")
        << QStringList{"import-text", "/etc/hostname"} << 1
        << "corvane-pool: /etc/hostname: no question record found (a record starts with its "
           "number, such as \"G9A01: \"); nothing was imported";
    // The target folder does not exist, so no pool can be created and the command exits with 2.
    QTest::newRow("--db in a folder that does not exist")
        << QStringList{"import-text", "/etc/hostname", "--db", "/no-such-folder/pool.mdb"} << 2
        << "corvane-pool: cannot create /no-such-folder/pool.mdb: the folder /no-such-folder does not exist";
}

void TestCorvanePool::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, firstLine);
    QTemporaryDir dir;
    const Run run = runTool(args, dir.path());
    QCOMPARE(run.exitCode, exitCode);
    // The expected first line is taken from stdout for exit 0 and from stderr otherwise.
    const QStringList &shown = exitCode == 0 ? run.out : run.err;
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.first(), firstLine);
    if (exitCode != 0) {
        QCOMPARE(run.err.size(), 1);
        QVERIFY(run.out.isEmpty());
    }
    // A failed command leaves no pool behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{});
}

void TestCorvanePool::hostilePool_data()
{
    // Pools that would run code of their own, or never answer a read: every command that reads a
    // pool refuses them at once, with the reason, and leaves the file as it was.
    QTest::addColumn<QString>("sql"); // run on a pool of two questions; "fifo": a pipe instead
    QTest::addColumn<QString>("reason");
    // The Progress table with its five columns; the trigger rows create it and then attach a
    // trigger to it.
    const QString progress = QStringLiteral("CREATE TABLE Progress (GNumber TEXT NOT NULL, AnsweredAt TEXT NOT NULL, "
                                            "Mode TEXT NOT NULL, Correct INTEGER NOT NULL, Digest TEXT NOT NULL);");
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
    // The real table is renamed, and an endless recursive view takes the name pool. Reading its
    // rows would never finish, so the refusal must come before any row is read.
    QTest::newRow("a recursive view as table pool")
        << "ALTER TABLE pool RENAME TO questions;"
           "CREATE VIEW pool AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
           "SELECT 'T0A01' AS GNumber, '' AS Question, '' AS A, '' AS B, '' AS C, '' AS D, '1' AS answer FROM n;"
        << "its table pool is a view, which could show or take rows that are not there";
    // "fifo" puts a named pipe where the pool file would be; opening it to read would wait for a
    // writer.
    QTest::newRow("a pipe") << "fifo" << "it is not a regular file";
}

void TestCorvanePool::hostilePool()
{
    QFETCH(QString, sql);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tolvin2.mdb"));
    const bool fifo = sql == QLatin1String("fifo");
    if (fifo) {
        // The pipe is made with owner read and write only. The test fails at once if it cannot be
        // made.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        writePool(path, {{"T0A01", "q", "a", "b", "c", "d", "1"}, {"T0A02", "q", "a", "b", "c", "d", "2"}}, {});
        SqliteDb db(path, SqliteDb::Mode::ReadWrite);
        // The whole sql text goes to one exec call, so the trigger rows run both of their
        // statements.
        db.exec(sql.toUtf8().constData());
    }
    // Reading a pipe to hash it would wait for a writer.
    const QByteArray before = fifo ? QByteArray() : fileHash(path);
    // Each of the three commands must refuse the pool. tutor reports that it cannot "use" it,
    // while the others say "read".
    const QStringList commands{"check", "progress", "tutor"};
    for (const QString &command : commands) {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(CORVANE_TOOL_BINARY), {command});
        // A line is written for tutor, then stdin is closed, so a command reading input sees its
        // end. waitForFinished gives up after 60 seconds, so a command that hangs on the pipe or
        // the view fails the test.
        process.write("answer 2026-12-01T10:00:00Z T0A01 1\n");
        process.closeWriteChannel();
        QVERIFY2(process.waitForFinished(60000), qPrintable(command));
        QCOMPARE(process.exitCode(), 2);
        // A refused pool must produce nothing at all on stdout.
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
        const QString verb = command == QLatin1String("tutor") ? QStringLiteral("use") : QStringLiteral("read");
        QCOMPARE(lines(process.readAllStandardError()),
                 QStringList{QStringLiteral("corvane-pool: cannot %1 tolvin2.mdb: %2").arg(verb, reason)});
        // The hash is checked after every command: no trigger fired and nothing was written.
        if (!fifo)
            QCOMPARE(fileHash(path), before);
    }
}

// Builds main() with a QCoreApplication; the included moc file supplies the Q_OBJECT code for a
// class declared in this .cpp.
QTEST_GUILESS_MAIN(TestCorvanePool)
#include "tst_corvanepool.moc"
