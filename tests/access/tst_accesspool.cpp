/*
 * Tests reading Access files and writing their pool and Hints tables into a SQLite pool, either as
 * a new file or in place of the Access original. The read tests use shared Jet 3 and Jet 4 files
 * and are skipped when those are absent; the write tests build AccessTable values in memory and
 * call WritePool or WritePoolInPlace directly. Error cases compare RuntimeError messages caught by
 * errorOf, and compare folder snapshots taken before and after to prove that nothing was created,
 * moved or left behind. The last test forks conversions and kills them at random moments, then
 * checks that the target is absent or complete and the original is kept.
 */
#include "access/accessreader.h"
#include "pool/elementsources.h"
#include "pool/poolwriter.h"
#include "pool/poolstore.h"
#include "core/runtimeerror.h"

#include "support/crashharness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvane;

namespace {

// Built from a path fixed when compiling; REQUIRE_JET checks that it exists before any test reads
// from it.
const QString kJetDir = QStringLiteral(CORVANE_SHARED_DATA "/jet");

// A macro because QSKIP must return from the test function itself; do/while(false) lets it stand
// as one statement. unusableFile uses it only for its "<cut>" row, so its other rows run without
// the shared files.
#define REQUIRE_JET()                                                                              \
    do {                                                                                           \
        if (!QFileInfo::exists(kJetDir))                                                           \
            QSKIP("The shared Access test files are absent: " CORVANE_SHARED_DATA "/jet");        \
    } while (false)

QString jet(const QString &file)
{
    return kJetDir + QLatin1Char('/') + file;
}

QByteArray contents(const QString &path)
{
    // An unreadable file yields a marker rather than empty bytes, so it never compares equal to an
    // empty file.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A failed open or a short write is recorded as a test failure; the QVERIFY and QCOMPARE inside
// return from this helper only.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Every name in a folder with its bytes: what a failed conversion must leave as it found.
QMap<QString, QByteArray> snapshot(const QString &dir)
{
    // Folders map to "<folder>", and hidden and system entries are listed too, so any created,
    // removed or changed entry alters the map.
    QMap<QString, QByteArray> files;
    const QDir folder(dir);
    for (const QString &name : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                | QDir::NoDotAndDotDot))
        files.insert(name, QFileInfo(folder.filePath(name)).isDir() ? QByteArray("<folder>")
                                                                    : contents(folder.filePath(name)));
    return files;
}

// Only RuntimeError is caught; any other exception propagates. "<no error>" makes a conversion
// that should have failed show up plainly in the QCOMPARE output.
QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const RuntimeError &error) {
        return error.message();
    }
    return QStringLiteral("<no error>");
}

QList<QStringList> stored(PoolStore &store, const TableSpec &table)
{
    // Rows come in the store's rowid order; a rowid without a record turns into an empty list, so
    // it still shows in the comparison.
    QList<QStringList> rows;
    for (const std::int64_t rowid : store.rowids(table))
        rows << store.record(table, rowid).value_or(QStringList());
    return rows;
}

// Every character U+0001..U+00FF, as row 8 of the Jet 4 Unicode file holds them.
QString latin1Range()
{
    // 255 characters, from U+0001 up to U+00FF; the loop stops once c reaches 0x100, and U+0000 is
    // left out.
    QString text;
    for (char16_t c = 1; c <= 0xFF; ++c)
        text += QChar(c);
    return text;
}

AccessTable table(const QStringList &columns, const QList<QStringList> &rows)
{
    // An AccessTable with an empty name, which is how the write tests pass tables built in memory
    // rather than read from a file.
    return AccessTable{QString(), columns, rows};
}

} // namespace

class TestAccessPool : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listsTables_data();
    void listsTables();
    void readsTables_data();
    void readsTables();
    void readsRecordsWhole_data();
    void readsRecordsWhole();
    void fixtureHasNoPool_data();
    void fixtureHasNoPool();
    void unusableFile_data();
    void unusableFile();
    void refusesTarget();
    void writesPool_data();
    void writesPool();
    void missingField_data();
    void missingField();
    void keepsOriginal_data();
    void keepsOriginal();
    void killedConversion_data();
    void killedConversion();
};

void TestAccessPool::listsTables_data()
{
    QTest::addColumn<QString>("file");
    // The first and last entries must sit at the ends of the list; the rest only need to be in it.
    QTest::addColumn<QStringList>("some"); // first, last and others of the list
    QTest::addColumn<int>("count");

    QTest::newRow("Jet 3") << "testV1997.mdb"
                           << QStringList{"Table1", "Table2", "Table3", "Table4"} << 4;
    QTest::newRow("Jet 3, many tables") << "testIndexCodesV1997.mdb"
                                        << QStringList{"Table1", "Table11", "Table12_desc_desc"} << 29;
    QTest::newRow("Jet 4") << "testUnicodeCompV2003.mdb" << QStringList{"Table"} << 1;
}

// Each table opens and reads whole, every record as wide as the columns.
void TestAccessPool::listsTables()
{
    REQUIRE_JET();
    QFETCH(QString, file);
    QFETCH(QStringList, some);
    QFETCH(int, count);

    // The order matters here, because the first and last names are compared with the ends of the
    // list.
    const QStringList names = AccessTableNames(jet(file));
    QCOMPARE(names.size(), count);
    QCOMPARE(names.first(), some.first());
    QCOMPARE(names.last(), some.last());
    for (const QString &name : some)
        QVERIFY2(names.contains(name), qPrintable(name));
    // Every listed table must read back under its own name, with at least one column.
    for (const QString &name : names) {
        const AccessTable read = ReadAccessTable(jet(file), name);
        QCOMPARE(read.name, name);
        QVERIFY(!read.columns.isEmpty());
        for (const QStringList &row : read.rows)
            QCOMPARE(row.size(), read.columns.size());
    }
}

void TestAccessPool::readsTables_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("name");
    // The "89 columns" form checks only the count, for a table too wide to spell out.
    QTest::addColumn<QString>("columns"); // joined by ","; "89 columns" for a count only
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("firstKeys"); // the first field of the first records

    QTest::newRow("types") << "testV1997.mdb" << "Table1" << "Table1" << "A,B,C,D,E,F,G,H,I" << 2
                           << QStringList{"a", "abcdefg"};
    // The asked name differs in case from the stored one: the lookup ignores case, and the result
    // carries the file's spelling.
    QTest::newRow("wide, empty, asked in lower case")
        << "testV1997.mdb" << "table2" << "Table2" << "89 columns" << 0 << QStringList();
    QTest::newRow("replication id, upper case")
        << "testV1997.mdb" << "TABLE4" << "Table4" << "name,data" << 0 << QStringList();
    QTest::newRow("275 records") << "testIndexCodesV1997.mdb" << "Table1" << "Table1" << "name,data"
                                 << 275 << QStringList{"row0", "row1", "row10", "row100"};
    QTest::newRow("numbers") << "testIndexCodesV1997.mdb" << "Table11" << "Table11" << "id,data"
                             << 52 << QStringList{"1", "2", "3"};
    QTest::newRow("Jet 4") << "testUnicodeCompV2003.mdb" << "tAbLe" << "Table" << "ID,Unicode" << 8
                           << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"};
}

void TestAccessPool::readsTables()
{
    REQUIRE_JET();
    QFETCH(QString, file);
    QFETCH(QString, asked);
    QFETCH(QString, name);
    QFETCH(QString, columns);
    QFETCH(int, rows);
    QFETCH(QStringList, firstKeys);

    // Asked by the "asked" spelling; read.name must come back as the stored spelling in "name".
    const AccessTable read = ReadAccessTable(jet(file), asked);
    QCOMPARE(read.name, name);
    if (columns.endsWith(QLatin1String(" columns")))
        QCOMPARE(QString::number(read.columns.size()), columns.section(QLatin1Char(' '), 0, 0));
    else
        QCOMPARE(read.columns.join(QLatin1Char(',')), columns);
    QCOMPARE(read.rows.size(), rows);
    // Only the first records are checked, in the order the reader returns them.
    for (qsizetype i = 0; i < firstKeys.size(); ++i)
        QCOMPARE(read.rows.at(i).first(), firstKeys.at(i));
}

void TestAccessPool::readsRecordsWhole_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("tableName");
    QTest::addColumn<QStringList>("record"); // found by its first field

    // Numbers with a decimal point, dates in ISO order, booleans as 0/1.
    QTest::newRow("zeros") << "testV1997.mdb" << "Table1"
                           << QStringList{"a", "b", "0", "0", "0", "0", "1981-12-12 00:00:00",
                                          "0.0000", "0"};
    QTest::newRow("numbers") << "testV1997.mdb" << "Table1"
                             << QStringList{"abcdefg", "hijklmnop", "2", "222", "333333333",
                                            "444.555", "1974-09-21 00:00:00", "3.5000", "1"};
    QTest::newRow("line feed") << "testIndexCodesV1997.mdb" << "Table1"
                               << QStringList{"row10", "AA\nAA"};
    QTest::newRow("carriage return") << "testIndexCodesV1997.mdb" << "Table1"
                                     << QStringList{"row13", "AA\rAA"};
    QTest::newRow("quote") << "testIndexCodesV1997.mdb" << "Table1"
                           << QStringList{"row34", "AA\"AA"};
    QTest::newRow("Windows-1252") << "testIndexCodesV1997.mdb" << "Table1"
                                  << QStringList{"row161", "AA\u00A1AA"};
    QTest::newRow("Finnish") << "testUnicodeCompV2003.mdb" << "Table"
                             << QStringList{"2", "\u00E4\u00E4kk\u00F6si\u00E4"};
    QTest::newRow("Cyrillic") << "testUnicodeCompV2003.mdb" << "Table"
                              << QStringList{"3", "\u041C\u0438\u0440"};
    QTest::newRow("Japanese") << "testUnicodeCompV2003.mdb" << "Table"
                              << QStringList{"5", "\u6F22\u5B57\u4EEE\u540D\u4EA4\u3058\u308A\u6587"};
    QTest::newRow("U+0001..U+00FF") << "testUnicodeCompV2003.mdb" << "Table"
                                    << QStringList{"8", latin1Range()};
}

void TestAccessPool::readsRecordsWhole()
{
    REQUIRE_JET();
    QFETCH(QString, file);
    QFETCH(QString, tableName);
    QFETCH(QStringList, record);

    const AccessTable read = ReadAccessTable(jet(file), tableName);
    // The record is found by its first field and then compared whole, so any field read wrongly
    // fails the row.
    const auto found = std::find_if(read.rows.begin(), read.rows.end(), [&](const QStringList &row) {
        return row.first() == record.first();
    });
    QVERIFY2(found != read.rows.end(), qPrintable(record.first()));
    QCOMPARE(*found, record);
}

void TestAccessPool::fixtureHasNoPool_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("Jet 3") << "testV1997.mdb";
    QTest::newRow("Jet 3, many tables") << "testIndexCodesV1997.mdb";
    QTest::newRow("Jet 4") << "testUnicodeCompV2003.mdb";
}

// A real Access file without table pool: a clear error, and nothing written or moved.
void TestAccessPool::fixtureHasNoPool()
{
    REQUIRE_JET();
    QFETCH(QString, file);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    // The same target name as the pool file that the in-place conversion replaces.
    const QString target = dir.filePath(QStringLiteral("tolvin2.mdb"));
    // A missing table pool is reported under the source's path.
    QCOMPARE(errorOf([&] { ConvertAccessPool(jet(file), target); }),
             QStringLiteral("Cannot convert \"%1\": no table pool.").arg(jet(file)));
    // An empty folder afterwards means the failed conversion created no target and no temporary
    // file.
    QVERIFY(snapshot(dir.path()).isEmpty());

    // A copy of the fixture, so the in-place attempt runs on a file inside the snapshotted folder
    // and any rename would show.
    write(target, contents(jet(file)));
    const auto before = snapshot(dir.path());
    QCOMPARE(errorOf([&] { ConvertAccessPoolInPlace(target); }),
             QStringLiteral("Cannot convert \"%1\": no table pool.").arg(target));
    QCOMPARE(snapshot(dir.path()), before);
}

void TestAccessPool::unusableFile_data()
{
    QTest::addColumn<QByteArray>("bytes"); // "<missing>", "<folder>", "<pool>", "<cut N>" or the bytes
    QTest::addColumn<QString>("reason");

    // Zeros with only the header text set at offset 4: enough to be taken for a Jet file, but with
    // no table list to read.
    QByteArray header(4096, '\0');
    header.replace(4, 15, "Standard Jet DB");
    QTest::newRow("missing") << QByteArray("<missing>") << "the file does not exist";
    QTest::newRow("empty") << QByteArray() << "the file is empty";
    QTest::newRow("text") << QByteArray("GNumber;Question;A;B;C;D;answer\nG1A01;Why?;a;b;c;d;1\n")
                          << "it is not a Microsoft Access database";
    QTest::newRow("SQLite pool") << QByteArray("<pool>")
                                 << "it is a SQLite database, not a Microsoft Access database";
    QTest::newRow("folder") << QByteArray("<folder>") << "it is a folder";
    QTest::newRow("Jet header, nothing else") << header
                                              << "its list of tables cannot be read; the file is damaged (mdbtools: Unable to read table MSysObjects)";
    QTest::newRow("real file cut after its first page")
        << QByteArray("<cut 4096>") << "its list of tables cannot be read; the file is damaged (mdbtools: Unable to read table MSysObjects)";
}

// The messages name the file and the reason; the folder stays as it was.
void TestAccessPool::unusableFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("tolvin2.mdb"));
    // The bytes column either names a setup with a marker or gives the file's contents;
    // "<missing>" leaves the folder empty.
    if (bytes == "<folder>") {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("tolvin2.mdb")));
    } else if (bytes == "<pool>") {
        PoolStore::create(path);
    } else if (bytes.startsWith("<cut ")) {
        REQUIRE_JET();
        // For "<cut 4096>", mid(5) gives "4096>", chopped(1) gives "4096", and toInt() yields
        // 4096, so only the first 4096 bytes of the Jet 3 file are written.
        write(path, contents(jet(QStringLiteral("testV1997.mdb"))).left(bytes.mid(5).chopped(1).toInt()));
    } else if (bytes != "<missing>") {
        write(path, bytes);
    }
    // Taken after the setup, so both conversions must leave exactly what the row created.
    const auto before = snapshot(dir.path());
    const QString expected = QStringLiteral("Cannot convert \"%1\": %2.").arg(path, reason);

    // Converting into a new file and converting in place must give the same message, both naming
    // the source path.
    QCOMPARE(errorOf([&] { ConvertAccessPool(path, dir.filePath(QStringLiteral("new.db"))); }),
             expected);
    QCOMPARE(snapshot(dir.path()), before);
    QCOMPARE(errorOf([&] { ConvertAccessPoolInPlace(path); }), expected);
    QCOMPARE(snapshot(dir.path()), before);
}

// A target that exists is never touched; one that cannot be made is reported.
void TestAccessPool::refusesTarget()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("tolvin2.mdb"));
    // Distinct contents, so an overwrite would show in the final snapshot.
    write(target, "keep me");
    const QString source = dir.filePath(QStringLiteral("old.mdb"));
    // old.mdb is never written, yet the error names the existing target, so the target is checked
    // before the source is opened.
    QCOMPARE(errorOf([&] { ConvertAccessPool(source, target); }),
             QStringLiteral("Cannot convert \"%1\": \"%2\" already exists.").arg(source, target));
    // WritePool refuses an existing target with its own message prefix.
    QCOMPARE(errorOf([&] { WritePool(table(PoolTable().fields, {}), nullptr, target); }),
             QStringLiteral("Cannot write the pool \"%1\": \"%1\" already exists.").arg(target));
    QCOMPARE(snapshot(dir.path()), (QMap<QString, QByteArray>{{"tolvin2.mdb", "keep me"}}));

    // A target that cannot be written: SQLite's reason, and nothing left behind.
    const QString unwritable = dir.filePath(QStringLiteral("no such folder/tolvin2.mdb"));
    const QString error = errorOf([&] { WritePool(table(PoolTable().fields, {}), nullptr, unwritable); });
    QVERIFY2(error.startsWith(QStringLiteral("Cannot write the pool \"%1\": writing \"%1\" failed: ")
                                  .arg(unwritable)),
             qPrintable(error));
    QVERIFY2(error.endsWith(QLatin1String("unable to open database file.")), qPrintable(error));
    // Only the untouched file remains: no folder was created and no partial file was left.
    QCOMPARE(snapshot(dir.path()).keys(), QStringList{"tolvin2.mdb"});
}

void TestAccessPool::writesPool_data()
{
    QTest::addColumn<QStringList>("poolColumns");
    QTest::addColumn<QList<QStringList>>("poolRows");
    QTest::addColumn<QStringList>("hintColumns"); // empty: no Hints table
    QTest::addColumn<QList<QStringList>>("hintRows");
    QTest::addColumn<QList<QStringList>>("expectedPool");
    QTest::addColumn<QList<QStringList>>("expectedHints");

    const QStringList q1{"G1A01", "Who?", "a", "b", "c", "d", "2"};
    // A CRLF inside the question, non-ASCII answers and empty C and D fields must all survive the
    // round trip unchanged.
    const QStringList q2{"G0B02", "Why?\r\nReally?", "\u00C4", "\u03A9", "", "", "4"};
    const QStringList h1{"G1A01", "Think."};
    QTest::newRow("names as in the pool")
        << PoolTable().fields << QList<QStringList>{q1, q2} << HintsTable().fields
        << QList<QStringList>{h1} << QList<QStringList>{q1, q2} << QList<QStringList>{h1};
    // Fields in another order and case, one more field that the pool has no place for.
    QTest::newRow("any case and order, extra field")
        << QStringList{"ANSWER", "d", "c", "b", "a", "question", "Picture", "gnumber"}
        << QList<QStringList>{{"2", "d", "c", "b", "a", "Who?", "p.png", "G1A01"}}
        << QStringList{"HINTS", "gn"} << QList<QStringList>{{"Think.", "G1A01"}}
        << QList<QStringList>{q1} << QList<QStringList>{h1};
    // No Hints table: a null pointer is passed, so hadHints must come back false and no hints are
    // stored.
    QTest::newRow("no Hints table") << PoolTable().fields << QList<QStringList>{q2} << QStringList()
                                    << QList<QStringList>() << QList<QStringList>{q2}
                                    << QList<QStringList>();
    QTest::newRow("empty tables") << PoolTable().fields << QList<QStringList>() << HintsTable().fields
                                  << QList<QStringList>() << QList<QStringList>()
                                  << QList<QStringList>();
    // Records keep their order, whatever their numbers; NULL arrives as a null string.
    QList<QStringList> unsorted;
    // G0A01 appears twice, and both rows are kept where they stand.
    for (const QString number : {"G9Z99", "G0A01", "G5C03", "G0A01", "G1A10"})
        unsorted << QStringList{number, QString(), "a", "b", "c", "d", "1"};
    QTest::newRow("order and NULL") << PoolTable().fields << unsorted << HintsTable().fields
                                    << QList<QStringList>() << unsorted << QList<QStringList>();
}

void TestAccessPool::writesPool()
{
    QFETCH(QStringList, poolColumns);
    QFETCH(QList<QStringList>, poolRows);
    QFETCH(QStringList, hintColumns);
    QFETCH(QList<QStringList>, hintRows);
    QFETCH(QList<QStringList>, expectedPool);
    QFETCH(QList<QStringList>, expectedHints);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("tolvin2.mdb"));
    const AccessTable hints = table(hintColumns, hintRows);

    // A null hints pointer stands for a source without a Hints table.
    const AccessConversion done = WritePool(table(poolColumns, poolRows),
                                            hintColumns.isEmpty() ? nullptr : &hints, target);
    QCOMPARE(done.questions, expectedPool.size());
    QCOMPARE(done.hints, expectedHints.size());
    QCOMPARE(done.hadHints, !hintColumns.isEmpty());
    // Writing to a new file keeps no original.
    QVERIFY(done.keptOriginal.isEmpty());
    // Only the target is left: nothing stays under a partial or temporary name.
    QCOMPARE(snapshot(dir.path()).keys(), QStringList{"tolvin2.mdb"});

    const auto store = PoolStore::open(target);
    QCOMPARE(stored(*store, PoolTable()), expectedPool);
    QCOMPARE(stored(*store, HintsTable()), expectedHints);
    // Each element is recorded as converted from Access.
    QString elements;
    // The element is the first character of each number. Every number here starts with G, so
    // elements is "G", which means exactly one Access source; the empty row yields "" and no
    // source at all.
    for (const QStringList &row : expectedPool) {
        if (!elements.contains(row.at(0).at(0)))
            elements += row.at(0).at(0);
    }
    std::sort(elements.begin(), elements.end());
    QString recorded;
    // Sources are concatenated in the order ReadSources returns them and compared with the sorted
    // letters.
    for (const ElementSource &source : ReadSources(store->db())) {
        QCOMPARE(source.kind, SourceKind::Access);
        recorded += source.element;
    }
    QCOMPARE(recorded, elements);
}

void TestAccessPool::missingField_data()
{
    QTest::addColumn<QStringList>("poolColumns");
    QTest::addColumn<QStringList>("hintColumns");
    QTest::addColumn<QString>("reason");

    // The reason names the single missing field.
    QTest::newRow("no answer") << QStringList{"GNumber", "Question", "A", "B", "C", "D"}
                               << HintsTable().fields << "table pool has no field answer";
    // With two fields missing, the message switches to "fields" and lists them, joined by ", ".
    QTest::newRow("no C, no D") << QStringList{"GNumber", "Question", "A", "B", "answer"}
                                << HintsTable().fields << "table pool has no fields C, D";
    // The hint table has "hint" but not "hints", so only the Hints table is refused.
    QTest::newRow("no hints field") << PoolTable().fields << QStringList{"GN", "hint"}
                                    << "table Hints has no field hints";
}

// A table without its fields is refused before any file is made or renamed.
void TestAccessPool::missingField()
{
    QFETCH(QStringList, poolColumns);
    QFETCH(QStringList, hintColumns);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // One row of "x" values, as wide as the columns, so that only the missing field can be the
    // reason for refusal.
    const AccessTable pool = table(poolColumns, {QStringList(poolColumns.size(), "x")});
    const AccessTable hints = table(hintColumns, {QStringList(hintColumns.size(), "y")});

    const QString target = dir.filePath(QStringLiteral("new.db"));
    QCOMPARE(errorOf([&] { WritePool(pool, &hints, target); }),
             QStringLiteral("Cannot write the pool \"%1\": %2.").arg(target, reason));
    // The refusal comes before the new file is made.
    QVERIFY(snapshot(dir.path()).isEmpty());

    const QString original = dir.filePath(QStringLiteral("tolvin2.mdb"));
    // In place, the message starts with "Cannot convert" instead of "Cannot write the pool", and
    // the original keeps its bytes and its name.
    write(original, "Standard Jet DB, as it was");
    const auto before = snapshot(dir.path());
    QCOMPARE(errorOf([&] { WritePoolInPlace(pool, &hints, original); }),
             QStringLiteral("Cannot convert \"%1\": %2.").arg(original, reason));
    QCOMPARE(snapshot(dir.path()), before);
}

void TestAccessPool::keepsOriginal_data()
{
    QTest::addColumn<QStringList>("present"); // kept copies already there
    QTest::addColumn<QString>("kept");

    // The kept copy takes the first free name: .access, then .access.1, .access.2 and so on.
    QTest::newRow("first") << QStringList() << "tolvin2.mdb.access";
    QTest::newRow("second") << QStringList{"tolvin2.mdb.access"} << "tolvin2.mdb.access.1";
    QTest::newRow("third") << QStringList{"tolvin2.mdb.access", "tolvin2.mdb.access.1"}
                           << "tolvin2.mdb.access.2";
    // With .access and .access.2 present, the lowest free suffix is .1, which fills the gap.
    QTest::newRow("a gap is filled") << QStringList{"tolvin2.mdb.access", "tolvin2.mdb.access.2"}
                                     << "tolvin2.mdb.access.1";
}

// The original is kept under the first free name, never overwriting an older copy.
void TestAccessPool::keepsOriginal()
{
    QFETCH(QStringList, present);
    QFETCH(QString, kept);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("tolvin2.mdb"));
    write(path, "the Access original");
    for (const QString &name : present)
        write(dir.filePath(name), "older copy " + name.toUtf8());
    auto expected = snapshot(dir.path());
    // Expected: every older copy unchanged, plus the new kept copy holding the original bytes.
    expected.insert(kept, "the Access original");

    const QStringList question{"G1A01", "Who?", "a", "b", "c", "d", "2"};
    const AccessConversion done = WritePoolInPlace(table(PoolTable().fields, {question}), nullptr, path);
    QCOMPARE(done.keptOriginal, dir.filePath(kept));
    QCOMPARE(done.questions, 1);

    auto after = snapshot(dir.path());
    // The path now holds a SQLite file; its bytes are taken from the result, so only the other
    // entries are truly compared.
    QVERIFY(after.value(QStringLiteral("tolvin2.mdb")).startsWith("SQLite format 3"));
    expected.insert(QStringLiteral("tolvin2.mdb"), after.value(QStringLiteral("tolvin2.mdb")));
    QCOMPARE(after, expected);
    QCOMPARE(stored(*PoolStore::open(path), PoolTable()), QList<QStringList>{question});
}

void TestAccessPool::killedConversion_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("into a new file") << false;
    QTest::newRow("in place") << true;
}

// A conversion killed at any moment leaves the target absent or whole, and the original whole.
void TestAccessPool::killedConversion()
{
    QFETCH(bool, inPlace);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    // 10000 questions with 120-character fillers make the conversion long enough for kills to land
    // inside it; every fourth question gets a hint, 2500 in all.
    AccessTable pool = table(PoolTable().fields, {});
    AccessTable hints = table(HintsTable().fields, {});
    const QString filler(120, QLatin1Char('x'));
    for (int i = 0; i < 10000; ++i) {
        // Numbers run from G00000 to G09999, zero-padded to five digits; the answers cycle through
        // 1 to 4.
        const QString number = QStringLiteral("G%1").arg(i, 5, 10, QLatin1Char('0'));
        pool.rows << QStringList{number, "Question " + number + filler, "A " + filler, "B " + filler,
                                 "C " + filler, "D " + filler, QString::number(i % 4 + 1)};
        if (i % 4 == 0)
            hints.rows << QStringList{number, "Hint " + number + filler};
    }
    const QByteArray original = "Standard Jet DB: the Access original";

    // A child's undisturbed run shows how long a conversion takes; the kills land anywhere in it
    // and a bit after.
    const auto convertInChild = [&](const QString &target) {
        const pid_t child = fork();
        // The child converts and leaves with _exit, which skips the exit handlers it inherited
        // from the parent; any exception makes its status 1.
        if (child == 0) {
            int status = 0;
            try {
                if (inPlace)
                    WritePoolInPlace(pool, &hints, target);
                else
                    WritePool(pool, &hints, target);
            } catch (...) {
                status = 1;
            }
            _exit(status);
        }
        return child;
    };
    const auto succeeded = [](pid_t child) {
        int status = 0;
        // True only for a child that ran to its end and exited with status 0.
        return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    const QString reference = dir.filePath(QStringLiteral("reference.mdb"));
    // The in-place conversion needs an original to replace, even for the timing run.
    if (inPlace)
        write(reference, original);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(succeeded(convertInChild(reference)));
    // Elapsed nanoseconds divided by 1000 give microseconds, multiplied by 1.5, with 1000 as the
    // minimum. For a 40 ms run, span is 60000, so kills fall within 0 to 60 ms.
    const qint64 span = std::max<qint64>(clock.nsecsElapsed() / 1000 * 3 / 2, 1000);

    // Kills at moments drawn from a seed a failure names, and beyond ten rounds until one has come
    // in the middle of the conversion, without which the test proves little.
    const quint32 seed = corvane::test::CrashSeed();
    QRandomGenerator random(seed);
    int midConversion = 0;
    int round = 0;
    // At least 10 rounds; while no kill has landed mid-conversion, it goes on up to 50.
    for (; round < 10 || (midConversion == 0 && round < 50); ++round) {
        const QString context = QStringLiteral("round %1, %2").arg(round).arg(corvane::test::SeedNote(seed));
        // On failure, the round and the seed are printed as the scope ends.
        const auto named = qScopeGuard([&context] {
            if (QTest::currentTestFailed())
                qWarning("%s", qPrintable(context));
        });
        // A folder per round, so the leftovers of one kill never mix with the next.
        const QString folder = dir.filePath(QString::number(round));
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/tolvin2.mdb");
        if (inPlace)
            write(target, original);

        const pid_t child = convertInChild(target);
        QVERIFY(child > 0);
        usleep(useconds_t(random.bounded(span)));
        // The kill may land after the child has already exited; waitpid then reports a normal exit
        // instead.
        kill(child, SIGKILL);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // A child that was killed is not WIFEXITED; one that exited must have succeeded, because a
        // conversion may never fail just from running.
        QVERIFY2(!WIFEXITED(status) || WEXITSTATUS(status) == 0, qPrintable("the conversion failed, " + context));
        // Its pool still under the partial name: the kill came inside the conversion's writes.
        if (!QDir(folder).entryList({QStringLiteral("tolvin2.mdb.partial-*")}, QDir::Files).isEmpty())
            ++midConversion;

        const QString kept = target + QStringLiteral(".access");
        // The target still holds the original bytes, so the kill came before the new pool took the
        // name.
        if (inPlace && contents(target) == original) {
            // Killed before the new pool took the name; a kept link may already be there.
            QVERIFY2(!QFileInfo::exists(kept) || contents(kept) == original, qPrintable(context));
            continue;
        }
        // Writing to a new file: no target means the kill came before the final rename, which is
        // allowed.
        if (!inPlace && !QFileInfo::exists(target))
            continue;
        // Otherwise the target must be complete: all 10000 questions, all 2500 hints, and the last
        // row intact.
        const auto store = PoolStore::open(target);
        QCOMPARE(store->rowids(PoolTable()).size(), std::size_t(pool.rows.size()));
        QCOMPARE(store->rowids(HintsTable()).size(), std::size_t(hints.rows.size()));
        QCOMPARE(store->record(PoolTable(), store->rowids(PoolTable()).back()).value_or(QStringList()),
                 pool.rows.last());
        if (inPlace)
            QCOMPARE(contents(kept), original);
    }
    // Fails when the extra rounds never landed a kill inside the conversion, and names the round
    // count and the seed.
    QVERIFY2(midConversion > 0, qPrintable(QStringLiteral("no kill of %1 came inside the conversion, %2")
                                               .arg(round)
                                               .arg(corvane::test::SeedNote(seed))));
}

QTEST_MAIN(TestAccessPool)
#include "tst_accesspool.moc"
