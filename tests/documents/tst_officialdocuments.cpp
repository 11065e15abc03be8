// The release documents as the pool maker publishes them, read and parsed, against the pools
// converted by others (CSV): every number, answer and text.

#include "authoring/officialpool.h"
#include "core/runtimeerror.h"
#include "documents/officialdocument.h"

#include "pdffixture.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// CORVANE_SHARED_DATA is a string literal, so the two literals join at compile time.
QString sharedPath(const QString &relative)
{
    return QStringLiteral(CORVANE_SHARED_DATA "/pools/") + relative;
}

// A file that cannot be opened reads as empty bytes.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The reader is chosen by the content of the file, not its name. A PDF is read from its path, and
// any other kind goes to the Word reader as bytes.
OfficialDocument readDocument(const QString &path)
{
    const QByteArray bytes = readAll(path);
    return KindOfDocument(bytes) == DocumentKind::Pdf ? ReadPdfDocument(path) : ReadWordDocument(bytes);
}

// RFC 4180: quoted fields may hold commas, doubled quotes and line breaks.
QList<QStringList> readCsv(const QString &path)
{
    // For example, a,"b,""c""" followed by a newline gives the row ["a", "b,\"c\""].
    const QString text = QString::fromUtf8(readAll(path));
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // A doubled quote inside a quoted field stands for one quote character and does not
            // end the field.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            row << field;
            field.clear();
            rows << row;
            row.clear();
        } else if (c != QLatin1Char('\r')) {
            field += c;
        }
    }
    // Keeps a last row that lacks a final newline. A file that ends with a newline gets no empty
    // row.
    if (!field.isEmpty() || !row.isEmpty())
        rows << (row << field);
    return rows;
}

// One CSV row, reduced to what the tests compare with the parsed pool.
struct CsvQuestion
{
    // The CSV's zero-based "correct" plus one, so it matches OfficialQuestion::answer.
    int answer = 0; // 1 to 4
    QString question;
    QStringList choices;
};

// Number -> question, from a CSV whose header names id, correct, question, a, b, c, d.
QHash<QString, CsvQuestion> csvQuestions(const QString &path, QStringList *order)
{
    // The first row is the header and gives the column positions. Rows with fewer fields than the
    // header are skipped.
    const QList<QStringList> rows = readCsv(path);
    QHash<QString, CsvQuestion> questions;
    if (rows.isEmpty())
        return questions;
    const QStringList header = rows.first();
    const auto column = [&](const char *name) { return header.indexOf(QLatin1String(name)); };
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList &row = rows.at(r);
        if (row.size() < header.size())
            continue;
        CsvQuestion q;
        // A "correct" value of "2" becomes 3, the third choice.
        q.answer = row.at(column("correct")).toInt() + 1;
        q.question = row.at(column("question"));
        for (const char *letter : {"a", "b", "c", "d"})
            q.choices << row.at(column(letter));
        // If an id repeats, the hash keeps the later row, but order lists the id twice.
        questions.insert(row.at(column("id")), q);
        *order << row.at(column("id"));
    }
    return questions;
}

// simplified trims the text and collapses runs of whitespace, so line breaks and spacing do not
// affect comparisons.
QString spaced(const QString &text)
{
    return text.simplified();
}

} // namespace

// Reads the real release documents and small PDFs built at run time. Each row's expected outcome
// is either parsed text or a refusal message.
class TestOfficialDocuments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kinds_data();
    void kinds();
    void releaseDocuments_data();
    void releaseDocuments();
    void pdfPictures();
    void pdfNeedingTooMuchMemory_data();
    void pdfNeedingTooMuchMemory();
};

// The kind is found from the leading bytes, even after a few line breaks, and pool text is
// recognised as Text whatever name its file has.
void TestOfficialDocuments::kinds_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("kind");
    QTest::newRow("PDF") << QByteArray("%PDF-1.7\n%\xE2\xE3") << int(DocumentKind::Pdf);
    QTest::newRow("PDF after some bytes") << QByteArray("\r\n\r\n%PDF-1.4") << int(DocumentKind::Pdf);
    QTest::newRow("zip container") << QByteArray("PK\x03\x04\x14\0\x06\0", 8) << int(DocumentKind::Word);
    QTest::newRow("old Word") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10)
                              << int(DocumentKind::OldWord);
    QTest::newRow("pool text named .pdf") << QByteArray("T1A01 (C) [97.1]\nWhat?\n") << int(DocumentKind::Text);
}

void TestOfficialDocuments::kinds()
{
    QFETCH(QByteArray, head);
    QFETCH(int, kind);
    QCOMPARE(int(KindOfDocument(head)), kind);
}

// count is the number of questions parsed, and removed lists the numbers the parser reports as
// withdrawn. groups is both the number of group rows and the total of exam questions. The 3rd
// errata's 427 questions, less its 4 notInCsv numbers, leave the 423 that match the CSV, the count
// the 6th errata holds.
void TestOfficialDocuments::releaseDocuments_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("csv");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("notInCsv");  // withdrawn by later errata
    QTest::addColumn<QStringList>("different"); // changed by later errata, or a defect of the CSV
    QTest::addColumn<int>("groups");
    QTest::addColumn<int>("images");

    const QStringList g2e02 = {"G2E02"}; // the CSV lost the "A" of "D.A DX spotting"
    QTest::newRow("Technician 2026-2030 PDF")
        << "originals/technician-2026-2030-errata-2026-02-19.pdf"
        << "technician-2026-2030/technician-2026-2030.csv" << 409 << QStringList() << QStringList()
        << QStringList() << 35 << 3;
    QTest::newRow("General 2023-2027 PDF, 6th errata")
        << "originals/general-2023-2027-errata6-2026-02-04.pdf"
        << "general-2023-2027/general-2023-2027.csv" << 423
        << QStringList{"G1A04", "G1C08", "G1C09", "G1C10", "G1E09", "G6B09", "G8C01", "G9C06", "G9D13"}
        << QStringList() << g2e02 << 35 << 1;
    QTest::newRow("Technician 2022-2026 .docx")
        << "originals/technician-2022-2026-errata-2022-03-07.docx"
        << "technician-2022-2026/technician-2022-2026.csv" << 411 << QStringList{"T7D05"} << QStringList()
        << QStringList() << 35 << 3;
    QTest::newRow("General 2023-2027 .docx, 3rd errata")
        << "originals/general-2023-2027-errata3-2023-12-01.docx"
        << "general-2023-2027/general-2023-2027.csv" << 427
        << QStringList{"G1C08", "G1C10", "G6B09", "G9C06", "G9D13"}
        << QStringList{"G1A04", "G1C09", "G1E09", "G8C01"} << g2e02 << 35 << 1;
    QTest::newRow("Extra 2024-2028 .docx, first edition")
        << "originals/extra-2024-2028-release-2023-12-07.docx"
        << "extra-2024-2028/extra-2024-2028.csv" << 603 << QStringList()
        << QStringList{"E2A13", "E4D05", "E6D07", "E9E10"}
        << QStringList{"E1D07", "E1F03", "E4D12", "E4D13", "E6A06", "E7G07", "E9B04"} << 50 << 10;
}

void TestOfficialDocuments::releaseDocuments()
{
    QFETCH(QString, document);
    QFETCH(QString, csv);
    QFETCH(int, count);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, notInCsv);
    QFETCH(QStringList, different);
    QFETCH(int, groups);
    QFETCH(int, images);
    // The release documents are large shared files, so their absence skips the row instead of
    // failing it.
    if (!QFile::exists(sharedPath(document)))
        QSKIP("the release documents are absent (" CORVANE_SHARED_DATA "/pools/originals)");

    const OfficialDocument read = readDocument(sharedPath(document));
    const OfficialPool pool = ParseOfficialPool(read.text());
    // A release document must parse with no problems and no duplicate numbers.
    QCOMPARE(pool.problems.size(), 0);
    QCOMPARE(pool.duplicates.size(), 0);
    QCOMPARE(pool.questions.size(), count);
    QCOMPARE(pool.removed, removed);

    QStringList csvOrder;
    const QHash<QString, CsvQuestion> expected = csvQuestions(sharedPath(csv), &csvOrder);
    QStringList documentOrder;
    for (const OfficialQuestion &question : pool.questions) {
        documentOrder << question.number;
        if (notInCsv.contains(question.number))
            continue;
        QVERIFY2(expected.contains(question.number), qPrintable(question.number));
        const CsvQuestion &want = expected.value(question.number);
        QCOMPARE(question.answer, want.answer);
        // For these numbers only the answer is compared, because their text differs from the CSV.
        if (different.contains(question.number))
            continue;
        QCOMPARE(spaced(question.question), spaced(want.question));
        for (int c = 0; c < 4; ++c)
            QCOMPARE(spaced(question.choices.at(c)), spaced(want.choices.at(c)));
    }
    // After the withdrawn numbers are removed, the document must list the same questions in the
    // same order as the CSV.
    for (const QString &number : notInCsv)
        documentOrder.removeOne(number);
    QCOMPARE(documentOrder, csvOrder);

    // Ten subelements, their groups, and one exam question from each group.
    int subelements = 0;
    int groupRows = 0;
    int examQuestions = 0;
    for (const SyllabusEntry &entry : pool.syllabus) {
        QVERIFY2(!entry.title.isEmpty(), qPrintable(entry.code));
        // Subelement codes have two characters; longer codes are groups, which carry examQuestions
        // -1.
        if (entry.code.size() == 2) {
            ++subelements;
            examQuestions += entry.examQuestions;
        } else {
            ++groupRows;
            QCOMPARE(entry.examQuestions, -1);
        }
    }
    QCOMPARE(subelements, 10);
    QCOMPARE(groupRows, groups);
    QCOMPARE(examQuestions, groups);

    // Every picture is counted, is named by some question's figure, and must decode.
    QCOMPARE(read.images.size(), images);
    QCOMPARE(FigureNamesInOrder(pool.questions).size(), images);
    for (const DocumentImage &image : read.images)
        QVERIFY2(!image.decode().isNull(), qPrintable(image.name));
}

namespace {

// Returns an empty path if the file cannot be opened or is written short.
QString writeTemporary(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("document.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// Gives the message of a RuntimeError, or an empty string if run returns. Any other exception
// passes through.
QString failureOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const RuntimeError &error) {
        return error.message();
    }
    return QString();
}

} // namespace

// A PDF's pictures are listed with the text and decoded one by one when asked for, the samples
// passed on a row at a time; one larger than the limit is refused by its declared size.
void TestOfficialDocuments::pdfPictures()
{
    // 48 rows of 64 gray samples, where row y holds y * 5, so pixel (10, 47) must read 235.
    QByteArray samples;
    for (int y = 0; y < 48; ++y)
        samples += QByteArray(64, static_cast<char>(y * 5));
    PdfPage small{{"T1A01 (A)", "What is in figure T-1?"}, QByteArray(), 64, 48, samples};
    // 7000 x 7000 is 49 million pixels, over the 40 million limit, yet only 100 sample bytes
    // follow. The refusal comes when the picture is decoded, not when the document is read, so it
    // is still listed.
    PdfPage large{{"T1A02 (B)"}, QByteArray(), 7000, 7000, QByteArray(100, 0x7f)};
    QTemporaryDir dir;
    const QString path = writeTemporary(dir, makePdf({small, large}));
    const OfficialDocument document = ReadPdfDocument(path);
    QCOMPARE(document.lines.first(), QStringLiteral("T1A01 (A)"));
    QCOMPARE(document.images.size(), 2);
    QCOMPARE(document.images.at(0).name, QStringLiteral("page 1"));
    const QImage decoded = document.images.at(0).decode();
    QCOMPARE(decoded.size(), QSize(64, 48));
    QCOMPARE(qGray(decoded.pixel(10, 47)), 47 * 5);
    QCOMPARE(failureOf([&] { document.images.at(1).decode(); }),
             QStringLiteral("refused: the picture on page 2 has 7000 x 7000 pixels, more than the 40 million a "
                            "picture may have"));
}

void TestOfficialDocuments::pdfNeedingTooMuchMemory_data()
{
    // Each "q " in the content adds one saved graphics state when the text layout runs.
    QTest::addColumn<int>("saves");   // "q" operators: each keeps a copy of the graphics state
    QTest::addColumn<QString>("said"); // empty: read
    QTest::newRow("a thousand saved states") << 1000 << "";
    QTest::newRow("half a million saved states")
        << 500000 << "the document needs more memory than 64 MB to read";
}

// A 2 kB PDF can make the text layout take gigabytes: it runs in a child held to the budget, and
// running out is named as such.
void TestOfficialDocuments::pdfNeedingTooMuchMemory()
{
    QFETCH(int, saves);
    QFETCH(QString, said);
    // Only the row that expects a refusal needs a memory limit, so the reading row always runs.
    if (!said.isEmpty() && !MemoryBudget::available())
        QSKIP("The address sanitizer reserves the address space itself: no memory limit can be set.");
    QTemporaryDir dir;
    // The saves go after the text in the page's content stream, so the line is still there when
    // the read succeeds.
    const QString path = writeTemporary(dir, makePdf({PdfPage{{"T1A01 (A)"}, QByteArray("q ").repeated(saves), 0, 0, QByteArray()}}));
    OfficialDocument document;
    // The budget is 64 * 1024 * 1024 = 67,108,864 bytes, which the message names as 64 MB.
    QCOMPARE(failureOf([&] { document = ReadPdfDocument(path, {}, 64 * 1024 * 1024); }), said);
    if (said.isEmpty())
        QCOMPARE(document.lines, QStringList{"T1A01 (A)"});
}

QTEST_GUILESS_MAIN(TestOfficialDocuments)
#include "tst_officialdocuments.moc"
