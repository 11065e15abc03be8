// import-official on a bank published as delimited text (ISED's Basic and Advanced banks): as
// downloaded, every question in both languages as the bank gives it, the exam rules with it;
// bad input refused with the pool left as it was; show and exam on such a pool and a US one.

#include "core/text.h"
#include "pool/optionaltables.h"
#include "pool/poolschema.h"
#include "pool/poolstore.h"
#include "pool/sqlite.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "toolrun.h"

using namespace corvane;
using corvane::test::Run;

namespace {

// The folder banks() looks in for the downloaded ISED zips. When a zip is not there, that row is
// skipped rather than failed.
QString canadaDir()
{
    return QStringLiteral(CORVANE_SHARED_DATA "/world/canada");
}

// Puts the subcommand in front of the arguments. `dir` becomes the working directory, so relative
// names such as tolvin2.mdb and first.txt resolve inside the temporary folder.
Run importOfficial(const QStringList &args, const QString &dir)
{
    return corvane::test::runTool(QStringList{QStringLiteral("import-official")} + args, dir);
}

// True only when the file opened and every byte went out. A short write counts as failure, so a
// QVERIFY around it catches a truncated input.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What the pool holds, whatever the tool did to its indexes.
QByteArray contentOf(const QString &path)
{
    // badInput takes this digest before each refused run and after it, so the pool's rows are
    // compared rather than its raw file bytes.
    return PoolStore::open(path)->contentDigest();
}

// The member of a zip whose name ends in `suffix`, read here with QuaZip itself.
QByteArray zipMember(const QString &zipPath, const QString &suffix)
{
    // Walks the entries in archive order and returns the first whose name ends in `suffix`. An
    // archive that will not open, a member that will not read, or no match all give an empty
    // array, which banks() rejects with QVERIFY.
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip))
        return QByteArray();
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        if (!zip.getCurrentFileName().endsWith(suffix))
            continue;
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        return file.readAll();
    }
    return QByteArray();
}

// Builds an archive with exactly one member named `member`. The write result is not checked;
// success is judged by the zip's error state after both closes.
bool writeZip(const QString &path, const QString &member, const QByteArray &bytes)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(member)))
        return false;
    file.write(bytes);
    file.close();
    zip.close();
    // Read after close(), so it reflects the finished archive and not only the opened member.
    return zip.getZipError() == 0;
}

// The header line of the bank's delimited text, with eleven semicolon-separated fields: the id,
// then question, right answer and three wrong answers in English, then the same five in French,
// ending in CRLF. banks() and the tool both treat the first line as this header.
const QByteArray kHeader = "question_id ;question_english;correct_answer_english;incorrect_answer_1_english;"
                           "incorrect_answer_2_english;incorrect_answer_3_english;question_french;"
                           "correct_answer_french;incorrect_answer_1_french;incorrect_answer_2_french;"
                           "incorrect_answer_3_french\r\n";

// Builds one record in kHeader's field order, e.g. bankLine("B-001-001-001") gives
// "B-001-001-001;Question B-001-001-001?;right;wrong 1;...". The literal is split after the escape
// so the hex escape cannot swallow the following "a". Passing "right;more" adds a twelfth field,
// and " " makes the right answer blank.
QByteArray bankLine(const QByteArray &id, const QByteArray &right = "right")
{
    return id + ";Question " + id + "?;" + right + ";wrong 1;wrong 2;wrong 3;Question fran\xC3\xA7" "aise\xC2\xA0:;"
           "bonne;faux 1;faux 2;faux 3\r\n";
}

} // namespace

// Data-driven Qt test: each *_data slot adds rows, and QTest runs the matching slot once per row,
// with QFETCH reading that row's columns.
class TestImportBank : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void banks_data();
    void banks();
    void badInput_data();
    void badInput();
    void showAndExam_data();
    void showAndExam();
};

void TestImportBank::banks_data()
{
    // Each row names a zip under canadaDir(), how its text is decoded here, and the count and
    // first output line the tool must give.
    QTest::addColumn<QString>("zip");
    QTest::addColumn<bool>("windows1252"); // how the bank's text is encoded
    QTest::addColumn<bool>("inside");      // import the text inside the zip rather than the zip
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("summary");
    // Basic is read as UTF-8 and Advanced as Windows-1252. The third row feeds the extracted text
    // instead of the zip, so both inputs must yield the same pool and summary.
    QTest::newRow("Basic, the zip") << "amat_basic_quest-2024-08-28.zip" << false << false << 971
                                    << "971 questions in 100 topics (Basic Qualification)";
    QTest::newRow("Advanced, the zip") << "amat_adv_quest-2024-08-28.zip" << true << false << 549
                                       << "549 questions in 50 topics (Advanced Qualification)";
    QTest::newRow("Advanced, its text") << "amat_adv_quest-2024-08-28.zip" << true << true << 549
                                        << "549 questions in 50 topics (Advanced Qualification)";
}

void TestImportBank::banks()
{
    QFETCH(QString, zip);
    QFETCH(bool, windows1252);
    QFETCH(bool, inside);
    QFETCH(int, questions);
    QFETCH(QString, summary);
    const QString zipPath = canadaDir() + QLatin1Char('/') + zip;
    if (!QFileInfo::exists(zipPath))
        QSKIP(qPrintable(QStringLiteral("the ISED banks are absent (%1)").arg(canadaDir())));
    // The member ending in _delim.txt, which is the same file the tool has to find inside the zip.
    const QByteArray raw = zipMember(zipPath, QStringLiteral("_delim.txt"));
    QVERIFY(!raw.isEmpty());
    QTemporaryDir dir;
    QString input = zipPath;
    if (inside) {
        // The raw bytes are copied unchanged, so the tool sees exactly what the zip holds,
        // encoding included.
        input = dir.filePath(QStringLiteral("bank_delim.txt"));
        QVERIFY(writeFile(input, raw));
    }
    // The pool is written to tolvin2.mdb in the temporary folder; the rest of the test opens it
    // from there.
    const Run run = importOfficial({QStringLiteral("--db"), QStringLiteral("tolvin2.mdb"), input}, dir.path());
    QCOMPARE(run.err, QStringList());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out.value(0), summary);

    // The bank as it is, read here on its own.
    const QString text = windows1252 ? DecodeWindows1252(raw) : QString::fromUtf8(raw);
    // SkipEmptyParts drops the empty piece after the final CRLF. removeFirst then drops the
    // header, so the count left must equal the number of questions.
    QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    lines.removeFirst();
    QCOMPARE(lines.size(), questions);
    SqliteDb db(dir.filePath(QStringLiteral("tolvin2.mdb")), SqliteDb::Mode::ReadOnly);
    // ORDER BY rowid: the pool must hold one row per bank line, in the bank's order, so the loop
    // can step both in parallel.
    Statement pool(db, QStringLiteral("SELECT GNumber, Question, A, B, C, D, answer FROM pool ORDER BY rowid"));
    int accented = 0;
    for (const QString &line : lines) {
        // Field 0 is the id, fields 1-5 the English question and answers, fields 6-10 the French
        // ones.
        const QStringList fields = line.split(QLatin1Char(';'));
        QVERIFY(pool.step());
        QCOMPARE(pool.text(0), fields.at(0));
        // Pool columns 1-5 (Question, A, B, C, D) must equal the English fields verbatim, so A
        // always holds the right answer.
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(pool.text(i), fields.at(i));
        QCOMPARE(pool.text(6), QString("1")); // the bank gives the right answer first
        // Both languages must be stored for every id; a missing one fails the QVERIFY below.
        const std::optional<QuestionText> english = ReadQuestionText(db, fields.at(0), QStringLiteral("en"));
        const std::optional<QuestionText> french = ReadQuestionText(db, fields.at(0), QStringLiteral("fr"));
        QVERIFY(english && french);
        QCOMPARE(english->texts, fields.mid(1, 5));
        QCOMPARE(french->texts, fields.mid(6, 5));
        // A replacement character in the French text would mean the tool decoded the bank with the
        // wrong encoding.
        QVERIFY(!french->texts.join(QString()).contains(QChar(0xFFFD)));
        accented += french->texts.at(0).contains(QChar(0xE9)) ? 1 : 0; // é
    }
    // No pool rows beyond the bank's lines.
    QVERIFY(!pool.step());
    // More than a quarter of the French questions must carry an é. For Basic that is 971 / 4 = 242
    // by integer division, so at least 243, which shows accented letters survived the decoding.
    QVERIFY(accented > questions / 4);
    const QList<ExamRuleRow> rules = ReadExamRules(db);
    // Two exam rules are stored for either bank, and the first is named Basic Qualification even
    // when the Advanced bank was imported.
    QCOMPARE(rules.size(), 2);
    QCOMPARE(rules.at(0).name, QString("Basic Qualification"));
    // Topics are Syllabus codes of nine characters, the id without its last part, e.g. B-001-001
    // from B-001-001-001. The 971-question row expects 100 of them, the other rows 50.
    Statement topics(db, QStringLiteral("SELECT count(*) FROM Syllabus WHERE length(Code) = 9"));
    QVERIFY(topics.step());
    QCOMPARE(topics.integer(0), questions == 971 ? 100 : 50);
    // check judges the bank's numbers by its own form.
    const Run check = corvane::test::runTool({QStringLiteral("check")}, dir.path());
    QCOMPARE(check.exitCode, 0);
    QVERIFY2(check.out.join('\n').contains("no problems found"), qPrintable(check.out.join('\n')));
}

void TestImportBank::badInput_data()
{
    // "bank" starts from a pool made by importing one bank line; "us" builds an FCC-style pool
    // directly through the schema.
    QTest::addColumn<QString>("base");  // what the pool holds first: "bank" (B-001-001-001) or "us"
    QTest::addColumn<QString>("kind");  // the input: "text", "zip" (the text in a zip), "readme-zip"
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // Two distinct Basic lines with nothing wrong in them. Only the US-pool row uses this input,
    // so its refusal can come only from the kind of pool.
    const QByteArray good = kHeader + bankLine("B-001-001-001") + bankLine("B-001-001-002");
    // The member is named readme_basic.txt (see badInput), so the zip holds no *_delim.txt and the
    // tool refuses it with exit 2.
    QTest::newRow("a zip without the bank's text")
        << "bank" << "readme-zip" << QByteArray("readme") << 2 << "nor a question bank (no file named *_delim.txt in the zip)";
    QTest::newRow("ten fields") << "bank" << "text" << QByteArray(kHeader + bankLine("B-001-001-001") + "B-001-001-002;a;b;c;d;e;f;g;h;i\r\n")
                                << 1 << "line 3: 10 fields, 11 expected; nothing was stored";
    // "right;more" slips an extra field into the right-answer slot: twelve fields, reported from
    // inside the zip.
    QTest::newRow("twelve fields, in the zip") << "bank" << "zip" << QByteArray(kHeader + bankLine("B-001-001-001", "right;more"))
                                               << 1 << "line 2: 12 fields, 11 expected";
    // The middle part has two digits, not three, so it fails the L-NNN-NNN-NNN form.
    QTest::newRow("not an id") << "bank" << "text" << QByteArray(kHeader + bankLine("B-01-001-001")) << 1
                               << "line 2: \"B-01-001-001\" is no question id (L-NNN-NNN-NNN)";
    QTest::newRow("an id twice") << "bank" << "text" << QByteArray(kHeader + bankLine("B-001-001-001") + bankLine("B-001-001-001"))
                                 << 1 << "line 3: B-001-001-001 comes twice (lines 2 and 3)";
    // A Basic line followed by an Advanced one is refused at the first line whose letter differs.
    QTest::newRow("Basic and Advanced mixed") << "bank" << "text" << QByteArray(kHeader + bankLine("B-001-001-001") + bankLine("A-001-001-001"))
                                              << 1 << "line 3: A-001-001-001 is of bank A, the lines before of bank B";
    // A right answer of one space counts as empty.
    QTest::newRow("an empty answer") << "bank" << "text" << QByteArray(kHeader + bankLine("B-001-001-001", " ")) << 1
                                     << "line 2: B-001-001-001: the right English answer is empty";
    // The kind of pool decides the refusal: ISED text into an FCC pool, and below FCC text into an
    // ISED one, both exit 2 and name the other folder.
    QTest::newRow("into a US pool") << "us" << "text" << good << 2
                                    << "holds the question pools of FCC; the Basic Qualification bank of ISED goes into a study folder of its own";
    QTest::newRow("a US pool into a bank's") << "bank" << "text"
                                             << QByteArray("T1A01 (A)\nWhich?\nA. one\nB. two\nC. three\nD. four\n~~\n") << 2
                                             << "holds the question banks of ISED; the US pools go into a study folder of their own";
}

void TestImportBank::badInput()
{
    QFETCH(QString, base);
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString poolPath = dir.filePath(QStringLiteral("tolvin2.mdb"));
    // The bank base is made by the tool itself, so it holds B-001-001-001 and whatever tables a
    // bank import adds.
    if (base == QLatin1String("bank")) {
        QVERIFY(writeFile(dir.filePath(QStringLiteral("first.txt")), kHeader + bankLine("B-001-001-001")));
        QCOMPARE(importOfficial({QStringLiteral("first.txt")}, dir.path()).exitCode, 0);
    } else {
        // The US base has only the schema and one row, with answer '1'.
        SqliteDb db(poolPath, SqliteDb::Mode::Create);
        CreatePoolSchema(db);
        db.exec("INSERT INTO pool VALUES ('T1A01', 'Which?', 'one', 'two', 'three', 'four', '1')");
    }
    // Digest taken before any run; both runs below must leave it unchanged.
    const QByteArray before = contentOf(poolPath);
    QString input = dir.filePath(QStringLiteral("bank_delim.txt"));
    if (kind == QLatin1String("text")) {
        QVERIFY(writeFile(input, bytes));
    } else {
        input = dir.filePath(QStringLiteral("bank.zip"));
        // The "zip" row's member ends in _delim.txt so the tool reaches the bad line; readme-zip's
        // member does not.
        QVERIFY(writeZip(input, kind == QLatin1String("zip") ? QStringLiteral("amat_basic_quest_delim.txt")
                                                            : QStringLiteral("readme_basic.txt"),
                         bytes));
    }
    // Each input is tried as --dry-run and as --replace. --replace would otherwise overwrite the
    // pool, so both must refuse with the same exit code and message and leave the content digest
    // as it was.
    for (const QString &option : {QStringLiteral("--dry-run"), QStringLiteral("--replace")}) {
        const Run run = importOfficial({option, input}, dir.path());
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.join('\n').contains(message), qPrintable(run.err.join('\n')));
        QCOMPARE(contentOf(poolPath), before);
    }
}

void TestImportBank::showAndExam_data()
{
    // Chooses which pool the row runs on; the pools themselves are built in showAndExam.
    QTest::addColumn<bool>("bank"); // a bank of three questions in two topics, else a US pool
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("out"); // for exam: how many numbers, all of different groups
    // The bank puts the right answer first, so A carries the "* " mark and the others are indented
    // by two spaces.
    QTest::newRow("show") << true << QStringList{"show", "B-001-001-002"} << 0
                          << QStringList{"B-001-001-002", "Question B-001-001-002?", "* A. right", "  B. wrong 1",
                                         "  C. wrong 2", "  D. wrong 3"};
    // The id is given in lower case with a leading space, and the output shows the stored form
    // B-001-002-001 with the French texts.
    QTest::newRow("show in French, any case")
        << true << QStringList{"show", "--language", "fr", " b-001-002-001"} << 0
        << QStringList{"B-001-002-001", QString::fromUtf8("Question fran\xC3\xA7" "aise\xC2\xA0:"), "* A. bonne",
                       "  B. faux 1", "  C. faux 2", "  D. faux 3"};
    // No such id in the pool: exit 1, and only stderr is checked.
    QTest::newRow("show what is not there") << true << QStringList{"show", "B-009-001-001"} << 1 << QStringList{};
    // T1A02 has answer '3' in the US pool, so C is marked.
    QTest::newRow("show a US question") << false << QStringList{"show", "T1A02"} << 0
                                        << QStringList{"T1A02", "Which?", "  A. one", "  B. two", "* C. three", "  D. four"};
    // The US pool holds no French text, so asking for French fails with exit 1.
    QTest::newRow("show a US question in French") << false << QStringList{"show", "--language", "fr", "T1A02"} << 1
                                                  << QStringList{};
    // The bank has two topics, B-001-001 and B-001-002, so the exam draws 2 questions.
    QTest::newRow("exam of a bank") << true << QStringList{"exam", "--element", "B", "--seed", "3"} << 0
                                    << QStringList{"2"};
    // The US pool's three questions fall in groups T1A and T1B, so again 2.
    QTest::newRow("exam of a US pool") << false << QStringList{"exam", "--seed", "3"} << 0 << QStringList{"2"};
    // A US pool has no element B: exit 2.
    QTest::newRow("exam of no such element") << false << QStringList{"exam", "--element", "B"} << 2 << QStringList{};
}

void TestImportBank::showAndExam()
{
    QFETCH(bool, bank);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QStringList, out);
    QTemporaryDir dir;
    if (bank) {
        // Three questions: two under topic B-001-001 and one under B-001-002.
        QVERIFY(writeFile(dir.filePath(QStringLiteral("bank.txt")),
                          kHeader + bankLine("B-001-001-001") + bankLine("B-001-001-002") + bankLine("B-001-002-001")));
        QCOMPARE(importOfficial({QStringLiteral("bank.txt")}, dir.path()).exitCode, 0);
    } else {
        // Three rows in two groups, T1A and T1B, with right answers 1, 3 and 2.
        SqliteDb db(dir.filePath(QStringLiteral("tolvin2.mdb")), SqliteDb::Mode::Create);
        CreatePoolSchema(db);
        db.exec("INSERT INTO pool VALUES ('T1A01', 'What?', 'one', 'two', 'three', 'four', '1')");
        db.exec("INSERT INTO pool VALUES ('T1A02', 'Which?', 'one', 'two', 'three', 'four', '3')");
        db.exec("INSERT INTO pool VALUES ('T1B01', 'Why?', 'one', 'two', 'three', 'four', '2')");
    }
    const Run run = corvane::test::runTool(args, dir.path());
    QCOMPARE(run.exitCode, exitCode);
    // For a failing row only a non-empty stderr is required.
    if (exitCode != 0) {
        QVERIFY(!run.err.isEmpty());
        return;
    }
    if (args.first() == QLatin1String("show")) {
        QCOMPARE(run.out, out);
        return;
    }
    // For exam, out's first entry holds the expected number of drawn questions.
    QCOMPARE(run.out.size(), out.first().toInt());
    QSet<QString> groups;
    for (const QString &number : run.out)
        groups.insert(number.left(bank ? 9 : 3));
    QCOMPARE(groups.size(), run.out.size()); // one of each group
    QCOMPARE(corvane::test::runTool(args, dir.path()).out, run.out); // the seed draws it again
}

QTEST_GUILESS_MAIN(TestImportBank)
#include "tst_importbank.moc"
