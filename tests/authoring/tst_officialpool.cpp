/*
 * Exercises the parser for published question-pool texts and its helper functions through Qt Test
 * data tables. Most rows hold either the pool text itself or "file:" plus a fixture name, which
 * fixtureText resolves. ParseOfficialPool's result is flattened by numbersOf, lettersOf and
 * problemsOf into strings, so one QCOMPARE shows every difference at once. Tests over the shared
 * published pools skip when their marker file is absent; they compare counts, removed numbers and,
 * where a JSON conversion exists, each question field by field. The remaining slots call
 * FigureNamedIn, FigureNamesInOrder, FindMissingQuestions and NumberRuns directly.
 */
#include "authoring/officialpool.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>

using namespace corvane;

namespace {

// CORVANE_TEST_DATA is a string-literal macro, so it joins the subdirectory at compile time;
// "removed.txt" becomes the fixture's full path inside official-cases/.
QString casePath(const QString &name)
{
    return QStringLiteral(CORVANE_TEST_DATA "/official-cases/") + name;
}

QString poolsDir()
{
    // Root of the shared pools; realPools and realPoolOddities rows name files relative to it.
    return QStringLiteral(CORVANE_SHARED_DATA "/pools");
}

// The published files are UTF-8; the parser gets what the tool hands it after decoding.
QString readText(const QString &path)
{
    // A file that cannot be opened yields an empty string. That parses to a pool with no
    // questions, so the calling test fails on its counts instead of crashing.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Fixture rows name a file in official-cases/ or hold the text itself.
QString fixtureText(const QString &source)
{
    // mid(5) drops the five characters of "file:". Any source without that prefix is taken as the
    // pool text itself.
    return source.startsWith(QLatin1String("file:")) ? readText(casePath(source.mid(5))) : source;
}

QStringList numbersOf(const OfficialPool &pool)
{
    // Numbers are kept in parse order, so comparing against a row's list checks ordering as well
    // as membership.
    QStringList numbers;
    for (const OfficialQuestion &question : pool.questions)
        numbers << question.number;
    return numbers;
}

QString lettersOf(const OfficialPool &pool)
{
    QString letters;
    // Maps the 1-based answer to its letter: 1 gives 'A' and 4 gives 'D'. An answer of 0 would
    // give '@' and so show up as a mismatch, not be hidden.
    for (const OfficialQuestion &question : pool.questions)
        letters += QLatin1Char(static_cast<char>('A' + question.answer - 1));
    return letters;
}

QStringList problemsOf(const OfficialPool &pool)
{
    QStringList problems;
    for (const OfficialProblem &problem : pool.problems)
        problems << QStringLiteral("%1: %2").arg(problem.line).arg(problem.message);
    return problems;
}

// One well-formed record in the newer files' layout, ended by a blank line.
QString record(const QString &number, const QString &letter)
{
    return number + QStringLiteral(" (") + letter
           + QStringLiteral(")\nWhich is it?\nA. one\nB. two\nC. three\nD. four\n\n");
}

bool sharedPoolsPresent()
{
    // The README serves as the marker that the shared pool directory is populated. Without it, the
    // real-pool tests skip rather than fail.
    return QFile::exists(poolsDir() + QStringLiteral("/README.md"));
}

} // namespace

// Each private slot is one test function. A slot ending in _data fills the table that Qt Test then
// runs its namesake over, once per row.
class TestOfficialPool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void irregularLayouts_data();
    void irregularLayouts();
    void fields_data();
    void fields();
    void figureNames_data();
    void figureNames();
    void problems_data();
    void problems();
    void realPools_data();
    void realPools();
    void realPoolOddities_data();
    void realPoolOddities();
    void releaseDocument();
    void syllabus_data();
    void syllabus();
    void figureOrder();
    void missingQuestions_data();
    void missingQuestions();
};

void TestOfficialPool::irregularLayouts_data()
{
    // Every row here must parse without problems. letters is the answer letters of all questions
    // concatenated in order, and removed lists the numbers the parser skipped as removed.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("letters");
    QTest::addColumn<QStringList>("removed");

    QTest::newRow("byte order mark, CR LF, headings and ~~")
        << "file:bom-crlf-headings.txt" << QStringList{"X1A01", "X1A02", "X1B01"} << "BDA"
        << QStringList();
    // Removed, deleted and withdrawn records land in pool.removed, in text order, and never in
    // pool.questions.
    QTest::newRow("removed, deleted and withdrawn records are skipped")
        << "file:removed.txt" << QStringList{"X2A01", "X2A06"} << "AC"
        << QStringList{"X2A02", "X2A03", "X2A04", "X2A05"};
    // A removal notice after the answer letter drops the record even when a question and four
    // choices follow it, as T1A02 shows.
    QTest::newRow("removal notices after the letter")
        << "T1A01 (B) DELETED\n~~\nT1A02 (A) [97.1] *** This question was withdrawn ***\nQ?\nA. a\n"
           "B. b\nC. c\nD. d\n~~\nT1A03 (C)\nQ?\nA. a\nB. b\nC. c\nD. d\n"
        << QStringList{"T1A03"} << "C" << QStringList{"T1A01", "T1A02"};
    QTest::newRow("blank lines between records, no ~~")
        << QString(record("T1A01", "C") + record("T1A02", "A")) << QStringList{"T1A01", "T1A02"} << "CA"
        << QStringList();
    QTest::newRow("no space before the parenthesis")
        << "G6A15(C)\nQ?\nA. a\nB. b\nC. c\nD. d\n~~\n" << QStringList{"G6A15"} << "C"
        << QStringList();
    QTest::newRow("no opening parenthesis")
        << "E2B03 D) \nQ?\nA. a\nB. b\nC. c\nD. d\n~~\n" << QStringList{"E2B03"} << "D"
        << QStringList();
    QTest::newRow("no closing parenthesis")
        << "E2B04 (B [97.1]\nQ?\nA. a\nB. b\nC. c\nD. d\n~~\n" << QStringList{"E2B04"} << "B"
        << QStringList();
    QTest::newRow("lower-case letter")
        << "E2B05 (b)\nQ?\nA. a\nB. b\nC. c\nD. d\n~~\n" << QStringList{"E2B05"} << "B"
        << QStringList();
    // Numbers are reported in upper case whatever case they were written in, so "t1b01" compares
    // equal to "T1B01".
    QTest::newRow("lower-case letters in the number: read, in upper case")
        << "T1a01 (C)\nQ?\nA. a\nB. b\nC. c\nD. d\n~~\nt1A02 (A)\nQ?\nA. a\nB. b\nC. c\nD. d\n~~\n"
           "t1b01 (D)\nQ?\nA. a\nB. b\nC. c\nD. d\n~~\n"
        << QStringList{"T1A01", "T1A02", "T1B01"} << "CAD" << QStringList();
    QTest::newRow("no-break spaces before the letter and around the text")
        << QStringLiteral("G2E09\u00A0(C)\u00A0\n\u00A0Q?\u00A0\nA.\u00A0a\nB. b\nC. c\nD. d\u00A0\n~~\n")
        << QStringList{"G2E09"} << "C" << QStringList();
    QTest::newRow("single ~ separator")
        << "T5A04 (B)\nQ?\nA. a\nB. b\nC. c\nD. d\n~\n\nT5A05 (A)\nQ?\nA. a\nB. b\nC. c\nD. d\n~~\n"
        << QStringList{"T5A04", "T5A05"} << "BA" << QStringList();
    // With no separator, the next ID line closes the record. Otherwise that line would be read as
    // more text of choice D.
    QTest::newRow("no separator: the next ID line starts the next question")
        << "E7C09 (B)\nQ?\nA. a\nB. b\nC. c\nD. d\nE7C10 (B)\nQ?\nA. a\nB. b\nC. c\nD. d\n"
        << QStringList{"E7C09", "E7C10"} << "BB" << QStringList();
    // A subelement heading closes the open record just as an ID line does, and is not appended to
    // choice D.
    QTest::newRow("no separator before a subelement heading")
        << "E8D12 (D)\nQ?\nA. a\nB. b\nC. c\nD. d\nSUBELEMENT E9 - ANTENNAS\nE9A01 (A)\nQ?\nA. a\n"
           "B. b\nC. c\nD. d\n~~\n"
        << QStringList{"E8D12", "E9A01"} << "DA" << QStringList();
    // A group heading such as "E1B Station restrictions" also closes the record, although it
    // begins with a group code much like an ID line.
    QTest::newRow("no separator before a group heading")
        << "E1A14 (A)\nQ?\nA. a\nB. b\nC. c\nD. d\nE1B Station restrictions\nE1B01 (C)\nQ?\n"
           "A. a\nB. b\nC. c\nD. d\n~~\n"
        << QStringList{"E1A14", "E1B01"} << "AC" << QStringList();
    QTest::newRow("extra blank lines inside and between records")
        << "\n\n\nT1A01 (C)\n\nQ?\n\nA. a\n\nB. b\nC. c\n\n\nD. d\n\n\n\n~~\n\n\nT1A02 (B)\nQ?\nA. a\n"
           "B. b\nC. c\nD. d\n\n\n"
        << QStringList{"T1A01", "T1A02"} << "CB" << QStringList();
    QTest::newRow("prose before, between and after records")
        << QString("Question pool for testing\nValid from today\n\n" + record("T1A01", "D")
                   + "Some prose\nthat goes on\n\n" + record("T1A02", "C") + "The end\n")
        << QStringList{"T1A01", "T1A02"} << "DC" << QStringList();
    // Bare CR line ends must split lines just as LF and CR LF do.
    QTest::newRow("old Mac line breaks (CR only)")
        << "T1A01 (A)\rQ?\rA. a\rB. b\rC. c\rD. d\r~~\rT1A02 (D)\rQ?\rA. a\rB. b\rC. c\rD. d\r"
        << QStringList{"T1A01", "T1A02"} << "AD" << QStringList();
    QTest::newRow("last record without a final line break")
        << "T1A01 (A)\nQ?\nA. a\nB. b\nC. c\nD. d" << QStringList{"T1A01"} << "A" << QStringList();
    // Empty text and text without any ID line both give no questions, no removed numbers and no
    // problems.
    QTest::newRow("empty text") << "" << QStringList() << "" << QStringList();
    QTest::newRow("prose only") << "SUBELEMENT T1\n\nT1A - Rules\nNothing here.\n" << QStringList()
                                << "" << QStringList();
}

void TestOfficialPool::irregularLayouts()
{
    QFETCH(QString, source);
    QFETCH(QStringList, numbers);
    QFETCH(QString, letters);
    QFETCH(QStringList, removed);
    // Problems are compared first, so a row that fails shows the parser's complaints before any
    // count mismatch.
    const OfficialPool pool = ParseOfficialPool(fixtureText(source));
    QCOMPARE(problemsOf(pool), QStringList());
    QCOMPARE(numbersOf(pool), numbers);
    QCOMPARE(lettersOf(pool), letters);
    QCOMPARE(pool.removed, removed);
}

void TestOfficialPool::fields_data()
{
    QTest::addColumn<QString>("source");
    // line is the 1-based line of the record's ID line within the source, counting leading blank
    // lines.
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("figure");

    const QStringList plain = {"a", "b", "c", "d"};
    QTest::newRow("question wrapped over two lines, joined with a space")
        << "G4D07 (C) \nHow much must the power be raised to change the\nS meter from S8 to S9?\n"
           "A. a\nB. b\nC. c\nD. d\n~~\n"
        << 1 << "How much must the power be raised to change the S meter from S8 to S9?" << plain
        << "" << "";
    QTest::newRow("choice wrapped over two lines, trimmed and joined")
        << "\nG1E03 (A) [97.221] \nQ?\nA. a \nB. b\nC.   c\nD. The control operator must hold an Extra \n"
           "Class license  \n~~\n"
        << 2 << "Q?"
        << QStringList{"a", "b", "c", "The control operator must hold an Extra Class license"}
        << "97.221" << "";
    // A reference whose closing bracket is missing runs to the end of the ID line.
    QTest::newRow("reference without its closing bracket")
        << "T1D12 (B) [97.111(b)(4,5,6)\nQ?\nA. a\nB. b\nC. c\nD. d\n~~\n" << 1 << "Q?" << plain
        << "97.111(b)(4,5,6)" << "";
    QTest::newRow("no-break spaces become plain spaces")
        << QStringLiteral("T1A01 (A)\nWhich\u00A0one?\nA.\u00A0a\u00A0b\nB. b\nC. c\nD. d\n~~\n") << 1
        << "Which one?" << QStringList{"a b", "b", "c", "d"} << "" << "";
    QTest::newRow("no-break space inside the reference becomes a plain space")
        << QStringLiteral("T1A01 (A) [97.1\u00A0(a)]\nQ?\nA. a\nB. b\nC. c\nD. d\n~~\n") << 1 << "Q?"
        << plain << "97.1 (a)" << "";
    QTest::newRow("text after the letter starts the question")
        << "T1A01 (A) [97.1] Which one?\nA. a\nB. b\nC. c\nD. d\n~~\n" << 1 << "Which one?" << plain
        << "97.1" << "";
    // "removed" inside the question text does not trigger the removal skip, unlike the "DELETED"
    // and withdrawn notices in irregularLayouts.
    QTest::newRow("question on the ID line that mentions removal is kept")
        << "T1A01 (A) What happens when power is removed?\nA. a\nB. b\nC. c\nD. d\n~~\n" << 1
        << "What happens when power is removed?" << plain << "" << "";
    QTest::newRow("choice with its text on the next line")
        << "T1A01 (A)\nQ?\nA.\na\nB. b\nC. c\nD. d\n~~\n" << 1 << "Q?" << plain << "" << "";
    QTest::newRow("figure named with a hyphen")
        << "T6C02 (A)\nWhat is component 1 in figure T-1?\nA. a\nB. b\nC. c\nD. d\n" << 1
        << "What is component 1 in figure T-1?" << plain << "" << "T-1";
    // A figure name without a hyphen is normalized, so "T2" is reported as "T-2".
    QTest::newRow("figure named without a hyphen")
        << "T6C03 (A)\nWhat is component 2 in figure T2?\nA. a\nB. b\nC. c\nD. d\n" << 1
        << "What is component 2 in figure T2?" << plain << "" << "T-2";
    // A line ending in a hyphen joins the next line with no space: "quarter-" and "wave" become
    // "quarter-wave", and "24-" and "hour use" become "24-hour use".
    QTest::newRow("line broken after a hyphen: one word")
        << "T9A03 (B)\nCompared to a full-sized quarter-\nwave antenna?\nA. a\nB. b\nC. c\nD. 24-\nhour use\n~~\n"
        << 1 << "Compared to a full-sized quarter-wave antenna?" << QStringList{"a", "b", "c", "24-hour use"}
        << "" << "";
    // Text glued straight after "D." still counts as choice D: "D.A DX" gives "A DX spotting
    // system".
    QTest::newRow("choice D glued to its marker")
        << "G2E02 (D)\nQ?\nA. a\nB. b\nC. c\nD.A DX spotting system\n~~\n" << 1 << "Q?"
        << QStringList{"a", "b", "c", "A DX spotting system"} << "" << "";
    // "A.C." starting a line after choice D is continuation text, not a fresh choice A.
    QTest::newRow("an abbreviation is no glued marker")
        << "T5A01 (A)\nQ?\nA. a\nB. b\nC. c\nD. d for\nA.C. power\n~~\n" << 1 << "Q?"
        << QStringList{"a", "b", "c", "d for A.C. power"} << "" << "";
    // The end-of-pool line and the note after it are kept out of choice D.
    QTest::newRow("end-of-pool line after the last record")
        << "T0C13 (A)\nQ?\nA. a\nB. b\nC. c\nD. d\n~~~~End of question pool text~~~~\nNOTE: graphics follow\n"
        << 1 << "Q?" << plain << "" << "";
}

void TestOfficialPool::fields()
{
    QFETCH(QString, source);
    QFETCH(int, line);
    QFETCH(QString, question);
    QFETCH(QStringList, choices);
    QFETCH(QString, reference);
    QFETCH(QString, figure);
    const OfficialPool pool = ParseOfficialPool(source);
    QCOMPARE(problemsOf(pool), QStringList());
    // Each fields row holds exactly one record, so the single parsed question is the one compared.
    QCOMPARE(pool.questions.size(), 1);
    const OfficialQuestion &parsed = pool.questions.first();
    QCOMPARE(parsed.line, line);
    QCOMPARE(parsed.question, question);
    QCOMPARE(parsed.choices, choices);
    QCOMPARE(parsed.reference, reference);
    QCOMPARE(parsed.figure, figure);
}

void TestOfficialPool::figureNames_data()
{
    // FigureNamedIn returns the normalized figure name mentioned in a text, or an empty string
    // when there is none.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("figure");

    QTest::newRow("figure T-1") << "What is component 1 in figure T-1?" << "T-1";
    QTest::newRow("Figure E6-2 with a comma after it") << "In Figure E6-2, what is it?" << "E6-2";
    // The hyphen is inserted between the letter-and-digit prefix and the final digits: "T1"
    // becomes "T-1".
    QTest::newRow("figure T1 gains its hyphen") << "What is component 3 in figure T1?" << "T-1";
    QTest::newRow("lower-case name") << "as in figure g7-1 shown" << "G7-1";
    QTest::newRow("name on the next word after several blanks") << "Figure   E9-3?" << "E9-3";
    // "figure" followed by a word that is no figure name gives nothing. The final row here also
    // shows that trailing letters disqualify a name.
    QTest::newRow("noise figure is no figure name") << "What is the noise figure of it?" << "";
    QTest::newRow("configured is no figure") << "How is a station configured T1?" << "";
    QTest::newRow("figure-8 pattern") << "What is a Figure-8 pattern?" << "";
    QTest::newRow("figure followed by letters only") << "Which figure VHF connector?" << "";
    QTest::newRow("figure at the very end") << "Look at the figure" << "";
    // A failed first mention does not end the search; the later "figure E4-1" supplies the name.
    QTest::newRow("second mention names it") << "A noise figure as in figure E4-1" << "E4-1";
    QTest::newRow("name with a letter after its digits") << "See figure T1a" << "";
}

void TestOfficialPool::figureNames()
{
    QFETCH(QString, text);
    QFETCH(QString, figure);
    QCOMPARE(FigureNamedIn(text), figure);
}

void TestOfficialPool::problems_data()
{
    QTest::addColumn<QString>("source");
    // numbers lists the records that still parse; broken ones are left out of questions and
    // reported only in problems.
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("problems");

    // The fixture holds six records, two good and four broken. Each problem is reported on the
    // line where the parser met it.
    QTest::newRow("broken records among good ones (line numbers)")
        << "file:broken-records.txt" << QStringList{"X3A01", "X3A06"}
        << QStringList{"8: X3A02: answer letter E is not A, B, C or D", "15: X3A03: no choice D",
                       "24: X3A04: choice C where choice B was expected",
                       "28: X3A05: no answer letter such as (C) after the number"};
    QTest::newRow("choice given twice")
        << "T1A01 (A)\nQ?\nA. a\nB. b\nB. b\nC. c\nD. d\n~~\n" << QStringList()
        << QStringList{"5: T1A01: choice B comes twice"};
    QTest::newRow("no question text")
        << "T1A01 (A)\nA. a\nB. b\nC. c\nD. d\n~~\n" << QStringList()
        << QStringList{"1: T1A01: no question text"};
    QTest::newRow("a choice without text")
        << "T1A01 (A)\nQ?\nA. a\nB.\nC. c\nD. d\n~~\n" << QStringList()
        << QStringList{"1: T1A01: choice B has no text"};
    QTest::newRow("no choices before the next ID line")
        << "T1A01 (A)\nQ?\nT1A02 (B)\nQ?\nA. a\nB. b\nC. c\nD. d\n" << QStringList{"T1A02"}
        << QStringList{"1: T1A01: no choice A"};
    // The text ends after choice B of the second record. The problem carries that record's ID
    // line, 8, and the first record is kept.
    QTest::newRow("last record cut short by the end of the text")
        << QString(record("T1A01", "A") + "T1A02 (B)\nQ?\nA. a\nB. b") << QStringList{"T1A01"}
        << QStringList{"8: T1A02: no choice C"};
    // A digit in the parentheses counts as no answer letter at all, not as an out-of-range letter
    // like E.
    QTest::newRow("digit instead of a letter")
        << "T1A01 (3)\nQ?\nA. a\nB. b\nC. c\nD. d\n~~\n" << QStringList()
        << QStringList{"1: T1A01: no answer letter such as (C) after the number"};
}

void TestOfficialPool::problems()
{
    QFETCH(QString, source);
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, problems);
    const OfficialPool pool = ParseOfficialPool(fixtureText(source));
    QCOMPARE(problemsOf(pool), problems);
    QCOMPARE(numbersOf(pool), numbers);
    // No problem row produces removed numbers, so a broken record is never mistaken for a
    // withdrawn one.
    QCOMPARE(pool.removed, QStringList());
}

void TestOfficialPool::realPools_data()
{
    QTest::addColumn<QString>("text");
    // count is the number of parsed questions, after removed records have been dropped. An empty
    // json column means no conversion is compared.
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QString>("json");

    QTest::newRow("Technician 2014-2018, official layout")
        << "ncvec-text-2014-2020/tech.txt" << 426 << QStringList() << "";
    QTest::newRow("General 2015-2019, official layout, 2 removed")
        << "ncvec-text-2014-2020/general.txt" << 462 << QStringList{"G1E10", "G5B08"} << "";
    QTest::newRow("Extra 2016-2020, official layout, 1 deleted")
        << "ncvec-text-2014-2020/extra.txt" << 712 << QStringList{"E9H03"} << "";
    QTest::newRow("Technician 2026-2030")
        << "technician-2026-2030/technician-2026-2030.txt" << 409 << QStringList()
        << "technician-2026-2030/technician-2026-2030.json";
    QTest::newRow("Technician 2022-2026 (older JSON schema)")
        << "technician-2022-2026/technician-2022-2026.txt" << 411 << QStringList()
        << "technician-2022-2026/technician-2022-2026.json";
    QTest::newRow("General 2023-2027")
        << "general-2023-2027/general-2023-2027.txt" << 423 << QStringList()
        << "general-2023-2027/general-2023-2027.json";
    QTest::newRow("Extra 2024-2028")
        << "extra-2024-2028/extra-2024-2028.txt" << 599 << QStringList()
        << "extra-2024-2028/extra-2024-2028.json";
}

void TestOfficialPool::realPools()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QStringList, removed);
    QFETCH(QString, json);
    if (!sharedPoolsPresent())
        QSKIP("the published pools are absent (" CORVANE_SHARED_DATA "/pools)");
    // The path is relative to poolsDir; readText decodes the file as UTF-8 before parsing.
    const OfficialPool pool = ParseOfficialPool(readText(poolsDir() + QLatin1Char('/') + text));
    QCOMPARE(problemsOf(pool), QStringList());
    QCOMPARE(pool.questions.size(), count);
    QCOMPARE(pool.removed, removed);
    if (json.isEmpty())
        return;

    // The same pool converted to JSON by others: same order, letters, texts and figures.
    QFile file(poolsDir() + QLatin1Char('/') + json);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // An unreadable JSON file would give an empty array and fail the size check below.
    const QJsonArray expected = QJsonDocument::fromJson(file.readAll()).array();
    QCOMPARE(expected.size(), count);
    // Questions are compared index by index, so the parser must keep the published order exactly.
    for (qsizetype i = 0; i < count; ++i) {
        const QJsonObject object = expected.at(i).toObject();
        const OfficialQuestion &question = pool.questions.at(i);
        QCOMPARE(question.number, object.value(QLatin1String("id")).toString());
        // The older schema has no correct_letter, so the letter is derived from "correct", a
        // 0-based index: 2 gives 'C'.
        const QString letter = object.contains(QLatin1String("correct_letter"))
                                   ? object.value(QLatin1String("correct_letter")).toString()
                                   : QString(QLatin1Char(static_cast<char>(
                                         'A' + object.value(QLatin1String("correct")).toInt())));
        QCOMPARE(QString(QLatin1Char(static_cast<char>('A' + question.answer - 1))), letter);
        // Both schemas carry "correct", and the parser's 1-based answer must equal it plus one.
        QCOMPARE(question.answer, object.value(QLatin1String("correct")).toInt() + 1);
        QCOMPARE(question.question, object.value(QLatin1String("question")).toString());
        QStringList choices;
        for (const QJsonValue choice : object.value(QLatin1String("answers")).toArray())
            choices << choice.toString();
        QCOMPARE(question.choices, choices);
        if (object.contains(QLatin1String("figure"))) {
            const QString image = object.value(QLatin1String("figure")).toString();
            // The JSON names an image file. completeBaseName drops its last suffix, so a figure
            // "T-1" matches an image named "t-1.png" once lowered.
            QCOMPARE(question.figure.toLower(), QFileInfo(image).completeBaseName());
        }
    }
}

void TestOfficialPool::realPoolOddities_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("answer");
    // Each row pins one record of the older texts for the irregularity named in the row. An empty
    // question or choiceD skips that comparison.
    QTest::addColumn<QString>("question"); // empty: not compared
    QTest::addColumn<QString>("choiceD");  // empty: not compared

    const QString tech = QStringLiteral("ncvec-text-2014-2020/tech.txt");
    const QString general = QStringLiteral("ncvec-text-2014-2020/general.txt");
    const QString extra = QStringLiteral("ncvec-text-2014-2020/extra.txt");
    QTest::newRow("T5A04 ends with a single ~") << tech << "T5A04" << 2 << "" << "Smooth current";
    QTest::newRow("T5A05 after it") << tech << "T5A05" << 1 << "" << "";
    QTest::newRow("T1D12 lacks its closing bracket") << tech << "T1D12" << 2 << "" << "";
    QTest::newRow("G6A15(C) has no space") << general << "G6A15" << 3 << "" << "";
    QTest::newRow("G2E09 has a no-break space") << general << "G2E09" << 3 << "" << "";
    QTest::newRow("G1E03 choice D wrapped")
        << general << "G1E03" << 1 << ""
        << "The control operator of the interrogating station must hold an Extra Class license";
    QTest::newRow("G2E14 question wrapped")
        << general << "G2E14" << 4
        << "What could be wrong if you cannot decode an RTTY or other FSK signal even though it is "
           "apparently tuned in properly?"
        << "";
    QTest::newRow("G5A02 choice D wrapped")
        << general << "G5A02" << 2 << ""
        << "A large spark produced at switch contacts when an inductor is de-energized";
    QTest::newRow("E2B03 D) lacks its (") << extra << "E2B03" << 4 << "" << "";
    QTest::newRow("E7C09 has no ~~ after it")
        << extra << "E7C09" << 2 << "" << "A filter that removes impulse noise";
    QTest::newRow("E8D12 has no ~~ before the next subelement")
        << extra << "E8D12" << 4 << "" << "Some types of errors can be detected";
    QTest::newRow("E9E06 question wrapped")
        << extra << "E9E06" << 3
        << "What is the equivalent lumped-constant network for a hairpin matching system of a "
           "3-element Yagi?"
        << "";
}

void TestOfficialPool::realPoolOddities()
{
    QFETCH(QString, text);
    QFETCH(QString, number);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(QString, choiceD);
    if (!sharedPoolsPresent())
        QSKIP("the published pools are absent (" CORVANE_SHARED_DATA "/pools)");
    const OfficialPool pool = ParseOfficialPool(readText(poolsDir() + QLatin1Char('/') + text));
    // Takes the first question with the number; any later duplicate would go unchecked here.
    const auto found = std::find_if(pool.questions.cbegin(), pool.questions.cend(),
                                    [&](const OfficialQuestion &q) { return q.number == number; });
    // When the number is absent, the failure message names it.
    QVERIFY2(found != pool.questions.cend(), qPrintable(number));
    QCOMPARE(found->answer, answer);
    // Every pinned record must still come out with exactly four choices, whatever its
    // irregularity.
    QCOMPARE(found->choices.size(), 4);
    if (!question.isEmpty())
        QCOMPARE(found->question, question);
    if (!choiceD.isEmpty())
        QCOMPARE(found->choices.at(3), choiceD);
}

void TestOfficialPool::releaseDocument()
{
    // The errata quote headings and records; only what follows the syllabus line is the pool.
    const QString text = QStringLiteral(
        "2026-2030 Technician Class Pool Errata\n"
        "SUBELEMENT T1 - COMMISSION'S RULES [6 Exam Questions - 6 Groups] 99 Questions\n"
        "T1C01 (A) [97.1]\nOld wording?\nA. a\nB. b\nC. c\nD. d\n"
        "2026-2030 Technician Class\nFCC Element 2 Question Pool Syllabus\n"
        "SUBELEMENT T1 - COMMISSION'S RULES [6 Exam Questions - 6 Groups] 68 Questions\n"
        "T1C Licensing\n"
        "T1C01 (B) [97.1]\nNew wording?\nA. a\nB. b\nC. c\nD. d\n~~\n"
        "T1C02 Question Removed (section not renumbered)\n~~\n"
        "T1C03 (C)\nQ?\nA. a\nB. b\nC. c\nD. d\n~~\n"
        "T1C01 (D)\nAgain?\nA. a\nB. b\nC. c\nD. d\n~~\n");
    const OfficialPool pool = ParseOfficialPool(text);
    QCOMPARE(problemsOf(pool), QStringList());
    QStringList numbers;
    for (const OfficialQuestion &question : pool.questions)
        numbers << question.number;
    QCOMPARE(numbers, (QStringList{"T1C01", "T1C03", "T1C01"}));
    QCOMPARE(pool.questions.first().question, QStringLiteral("New wording?"));
    // The "Question Removed" line counts as a removal even though it has no answer letter and no
    // choices.
    QCOMPARE(pool.removed, QStringList{"T1C02"});
    // A repeated number is kept in questions and reported in duplicates, not in problems, which is
    // why problemsOf stays empty.
    QCOMPARE(pool.duplicates.size(), 1);
    QCOMPARE(pool.duplicates.first().line, 29);
    QCOMPARE(pool.duplicates.first().firstLine, 13);
    QCOMPARE(pool.duplicates.first().message, QStringLiteral("T1C01: comes twice, on lines 13 and 29"));
    // Only the headings after the syllabus line count: subelement T1 with its 6 exam questions and
    // group T1C. The errata's heading is not an entry.
    QCOMPARE(pool.syllabus.size(), 2);
    QCOMPARE(pool.syllabus.first().examQuestions, 6);
}

void TestOfficialPool::syllabus_data()
{
    QTest::addColumn<QString>("text");
    // examQuestions is -1 for groups, since only subelement headings carry a count.
    QTest::addColumn<QStringList>("rows"); // code|title|exam questions

    // A group title wrapped onto a second line is joined with a space. The typographic apostrophe
    // is kept as written.
    QTest::newRow("subelement line and a wrapped group paragraph")
        << "FCC Element 2 Question Pool Syllabus\n"
           "SUBELEMENT T1 - COMMISSION’S RULES [6 Exam Questions - 6 Groups] 68 Questions\n"
           "T1A Purpose and permissible use;\nMeanings of basic terms\n"
           "T1B Frequency allocations\n\n"
           "SUBELEMENT T2 - OPERATING PROCEDURES [3 Exam Questions - 3 Groups] 37 Questions\n"
           "T2A Station operation\n"
        << QStringList{QStringLiteral("T1|COMMISSION’S RULES|6"),
                       "T1A|Purpose and permissible use; Meanings of basic terms|-1",
                       "T1B|Frequency allocations|-1", "T2|OPERATING PROCEDURES|3",
                       "T2A|Station operation|-1"};
    // Hyphens and en dashes around a title are stripped, and the exam-question count is read
    // whatever its case.
    QTest::newRow("dashes around the title, lower-case counts")
        << QStringLiteral("SUBELEMENT E0 - SAFETY - [1 exam question - 1 group]  12 Questions\n"
                          "SUBELEMENT T3 – RADIO WAVE PROPAGATION – [3 Exam Questions - 3 Groups]\n"
                          "G1A – General class control operator frequency privileges\n"
                          "T1A - Purpose\n")
        << QStringList{"E0|SAFETY|1", "T3|RADIO WAVE PROPAGATION|3",
                       "G1A|General class control operator frequency privileges|-1", "T1A|Purpose|-1"};
    // Where a group heads its questions, its paragraph runs up to its first question, over page
    // breaks; that text wins over the syllabus pages, where a page heading can follow a paragraph.
    QTest::newRow("the paragraph above the questions wins")
        << "FCC Element 2 Question Pool Syllabus\n"
           "SUBELEMENT T0 - SAFETY [3 Exam Questions - 3 Groups] 36 Questions\n"
           "T0C RF hazards: radiation exposure, duty\ncycle\n"
           "2026-2030 Technician Class\nFCC Element 2 Question Pool\n"
           "SUBELEMENT T0 - SAFETY [3 Exam Questions - 3 Groups]\n"
           "T0C RF hazards: radiation exposure, duty\n\ncycle\n"
           "T0C01 (D)\nQ?\nA. a\nB. b\nC. c\nD. d\n~~\n"
        << QStringList{"T0|SAFETY|3", "T0C|RF hazards: radiation exposure, duty cycle|-1"};
    // A text with no headings gives an empty syllabus.
    QTest::newRow("no syllabus in a bare pool text")
        << "T1A01 (A)\nQ?\nA. a\nB. b\nC. c\nD. d\n~~\n" << QStringList();
}

void TestOfficialPool::syllabus()
{
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    QStringList parsed;
    for (const SyllabusEntry &entry : ParseOfficialPool(text).syllabus)
        parsed << QStringLiteral("%1|%2|%3").arg(entry.code, entry.title).arg(entry.examQuestions);
    QCOMPARE(parsed, rows);
}

void TestOfficialPool::figureOrder()
{
    QList<OfficialQuestion> questions;
    // Questions get only a figure name; the other fields stay default because FigureNamesInOrder
    // is expected to look only at figures.
    for (const char *figure : {"E7-1", "", "E6-2", "E10-1", "E6-1", "E7-1", "E5-1", "E9-3"}) {
        OfficialQuestion question;
        question.figure = QString::fromLatin1(figure);
        questions << question;
    }
    // Empty names are dropped, the repeated E7-1 appears once, and the numbers sort numerically:
    // E10-1 comes after E9-3, where plain string order would put it before E5-1.
    QCOMPARE(FigureNamesInOrder(questions),
             (QStringList{"E5-1", "E6-1", "E6-2", "E7-1", "E9-3", "E10-1"}));
}

void TestOfficialPool::missingQuestions_data()
{
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("withdrawn");
    // Each entry is a group code, a colon and a space, then NumberRuns of its missing numbers.
    QTest::addColumn<QStringList>("missing"); // "GROUP: runs", runs empty for a group without questions

    QTest::newRow("whole") << QStringList{"T1A", "T1B"} << QStringList{"T1A01", "T1A02", "T1B01"}
                           << QStringList() << QStringList();
    // Gaps filled by withdrawn numbers are not missing, so the group reports nothing.
    QTest::newRow("gaps that are withdrawn")
        << QStringList{"T7D"} << QStringList{"T7D01", "T7D02", "T7D04", "T7D06"} << QStringList{"T7D03", "T7D05"}
        << QStringList();
    // T6D holds T6D01 and is not listed. T7A and T7B have no questions and are listed with empty
    // runs. T8A lacks 01 to 04 and 07, as 08 is withdrawn; nothing above 09 is judged.
    QTest::newRow("lost pages: groups without questions and the start of the next")
        << QStringList{"T6D", "T7A", "T7B", "T8A"} << QStringList{"T6D01", "T8A05", "T8A06", "T8A09"}
        << QStringList{"T8A08"} << QStringList{"T7A: ", "T7B: ", "T8A: T8A01-T8A04, T8A07"};
    // A withdrawn number does not make the group count as having questions, so G1C is still listed
    // with empty runs.
    QTest::newRow("a withdrawn question alone holds no group")
        << QStringList{"G1C"} << QStringList() << QStringList{"G1C01"} << QStringList{"G1C: "};
    // Without a syllabus, groups come from the numbers themselves. "x1a04" counts as X1A04, while
    // "junk" and "X1A1" are ignored, leaving 01 and 03 missing below 04.
    QTest::newRow("groups outside the syllabus are judged by their numbering")
        << QStringList() << QStringList{"X1A02", "x1a04", "junk", "X1A1"} << QStringList()
        << QStringList{"X1A: X1A01, X1A03"};
}

void TestOfficialPool::missingQuestions()
{
    QFETCH(QStringList, groups);
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, withdrawn);
    QFETCH(QStringList, missing);
    QStringList found;
    // Consecutive numbers collapse into a range and separate runs are joined with commas, as in
    // "T8A01-T8A04, T8A07".
    for (const MissingQuestions &lack : FindMissingQuestions(groups, numbers, withdrawn))
        found << lack.group + QStringLiteral(": ") + NumberRuns(lack.numbers);
    QCOMPARE(found, missing);
}

QTEST_GUILESS_MAIN(TestOfficialPool)
#include "tst_officialpool.moc"
