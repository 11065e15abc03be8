// The Word reader on small documents made at test time.

#include "documents/officialdocument.h"
#include "core/runtimeerror.h"

#include "docxfixture.h"

#include <QTest>

using namespace corvane;
using namespace corvane::test;

// Each slot builds a small Word package in memory through the fixture helpers and hands its bytes
// to ReadWordDocument, checking the lines, the pictures or the RuntimeError it raises.
class TestWordDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lines_data();
    void lines();
    void picturesInTextOrder();
    void pictureShownTwiceCountsOnce();
    void pictureBeyondPixelLimit();
    void refused_data();
    void refused();
};

void TestWordDocument::lines_data()
{
    QTest::addColumn<QStringList>("paragraphs");
    QTest::addColumn<QStringList>("lines");

    // An empty paragraph stays as an empty line, so line indices match paragraph positions; "T5C08
    // (A)", "", "What is it?" give three lines, not two.
    QTest::newRow("one line per paragraph, empty ones kept")
        << QStringList{"T5C08 (A)", "", "What is it?"} << QStringList{"T5C08 (A)", "", "What is it?"};
    // Runs of one paragraph are joined with no separator, so the leading space that
    // xml:space="preserve" keeps in the second run is what separates "I" from "x".
    QTest::newRow("runs joined")
        << QStringList{"<w:r><w:t>P = I</w:t></w:r><w:r><w:t xml:space=\"preserve\"> x E</w:t></w:r>"}
        << QStringList{"P = I x E"};
    // A w:sym in the Symbol font becomes a Unicode character placed between the texts of the runs
    // around it.
    QTest::newRow("Symbol multiplication sign")
        << QStringList{"<w:r><w:t xml:space=\"preserve\">A. P = I </w:t></w:r><w:r><w:sym w:font=\"Symbol\" "
                       "w:char=\"F0B4\"/></w:r><w:r><w:t xml:space=\"preserve\"> E</w:t></w:r>"}
        << QStringList{QStringLiteral("A. P = I \u00d7 E")};
    // Two symbols in one run give two characters, in the order they appear.
    QTest::newRow("Symbol Greek letters")
        << QStringList{"<w:r><w:sym w:font=\"Symbol\" w:char=\"F057\"/><w:sym w:font=\"Symbol\" w:char=\"F06D\"/></w:r>"}
        << QStringList{QStringLiteral("\u03a9\u03bc")};
    // A tab stays a tab character, a no-break hyphen becomes '-', and w:br ends the line, so one
    // paragraph yields two lines.
    QTest::newRow("tab, no-break hyphen, line break")
        << QStringList{"<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:noBreakHyphen/><w:t>c</w:t><w:br/><w:t>d</w:t></w:r>"}
        << QStringList{"a\tb-c", "d"};
    // Deleted text and the Fallback branch are both left out, so the "!" held in both Choice and
    // Fallback appears once.
    QTest::newRow("deleted text and the fallback rendering left out")
        << QStringList{"<w:del><w:r><w:delText>old </w:delText></w:r></w:del><w:r><w:t>new</w:t></w:r>"
                       "<mc:AlternateContent><mc:Choice><w:r><w:t>!</w:t></w:r></mc:Choice>"
                       "<mc:Fallback><w:r><w:t>!</w:t></w:r></mc:Fallback></mc:AlternateContent>"}
        << QStringList{"new!"};
    // Text of elements nested inside w:t is read in document order and joined with the text of the
    // next w:t.
    QTest::newRow("text of elements inside a text run")
        << QStringList{"<w:r><w:t>a<x>b<y>c</y></x>d</w:t><w:t>e</w:t></w:r>"} << QStringList{"abcde"};
}

void TestWordDocument::lines()
{
    QFETCH(QStringList, paragraphs);
    QFETCH(QStringList, lines);
    const OfficialDocument document = ReadWordDocument(makeDocx(paragraphs));
    QCOMPARE(int(document.kind), int(DocumentKind::Word));
    QCOMPARE(document.lines, lines);
    // A document of text alone yields no images.
    QVERIFY(document.images.isEmpty());
}

void TestWordDocument::picturesInTextOrder()
{
    QImage wide(60, 40, QImage::Format_RGB32);
    wide.fill(Qt::red);
    QImage tall(40, 60, QImage::Format_RGB32);
    tall.fill(Qt::blue);
    const OfficialDocument document = ReadWordDocument(makeDocx({"Figure pages"}, {wide, tall}));
    QCOMPARE(document.images.size(), 2);
    // Images are named by their path inside the package.
    QCOMPARE(document.images.at(0).name, QStringLiteral("word/media/image1.png"));
    QCOMPARE(document.images.at(0).decode().size(), QSize(60, 40));
    QCOMPARE(document.images.at(1).decode().size(), QSize(40, 60));
    // The pixel check shows the second entry is the blue tall image, so images keep the order the
    // text places them in.
    QCOMPARE(document.images.at(1).decode().pixel(0, 0), QColor(Qt::blue).rgb());
    QCOMPARE(document.images.at(0).line, 1);
}

void TestWordDocument::pictureShownTwiceCountsOnce()
{
    const QString picture = QStringLiteral(
        "<w:r><w:drawing><a:blip r:embed=\"rIdImg1\"/></w:drawing></w:r>");
    QImage logo(40, 40, QImage::Format_RGB32);
    logo.fill(Qt::green);
    const OfficialDocument document = ReadWordDocument(makeDocx({"Title", picture, "Text", picture}, {logo}, 1));
    // Both paragraphs embed the same relationship id, and it yields a single image that keeps the
    // first place it appears.
    QCOMPARE(document.images.size(), 1);
    QCOMPARE(document.images.first().line, 0);
}

// A picture is decoded only when asked for; one larger than the limit is refused by its header,
// before any memory is taken for it.
void TestWordDocument::pictureBeyondPixelLimit()
{
    const OfficialDocument document =
        ReadWordDocument(makeDocxWithPictures({"Figure pages"}, {pngDeclaring(7000, 7000), pngDeclaring(300, 200)}));
    QCOMPARE(document.images.size(), 2);
    try {
        // 7000 x 7000 is 49 million pixels, over the 40 million limit, so decode must throw rather
        // than return a null image.
        document.images.at(0).decode();
        QFAIL("decoded without complaint");
    } catch (const RuntimeError &error) {
        QCOMPARE(error.message(), QStringLiteral("refused: the picture word/media/image1.png has 7000 x 7000 "
                                                 "pixels, more than the 40 million a picture may have"));
    }
    // Within the limit, a picture with too little data is one that cannot be decoded.
    QVERIFY(document.images.at(1).decode().isNull());
}

void TestWordDocument::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    // Bytes that only begin like a zip must fail as a container, before any part is looked up.
    QTest::newRow("not a zip at all") << QByteArray("PK\x03\x04 but nothing more") << "zip container";
    QTest::newRow("a zip of something else")
        << makeZip({{QStringLiteral("notes.txt"), "hello"}}) << "not a Word document";
    // A package with content types but no word/document.xml fails by naming the missing part.
    QTest::newRow("a package without its text")
        << makeZip({{QStringLiteral("[Content_Types].xml"), "<Types/>"}}) << "lacks word/document.xml";
    // The XML is cut off inside open elements.
    QTest::newRow("damaged XML")
        << makeZip({{QStringLiteral("[Content_Types].xml"), "<Types/>"},
                    {QStringLiteral("word/document.xml"), "<w:document><w:body><w:p>"}})
        << "damaged";
    // The text embeds an id that the package never defines, and the error names that id.
    QTest::newRow("a picture it does not hold")
        << makeZip({{QStringLiteral("[Content_Types].xml"), "<Types/>"},
                    {QStringLiteral("word/document.xml"),
                     "<w:document xmlns:w=\"w\" xmlns:a=\"a\" xmlns:r=\"http://schemas.openxmlformats.org/"
                     "officeDocument/2006/relationships\"><w:body><w:p><a:blip r:embed=\"rId9\"/></w:p>"
                     "</w:body></w:document>"}})
        << "rId9";
    // Read recursively, 100,000 levels overflowed the stack; 256 are refused by name.
    QTest::newRow("elements nested 100,000 deep in a text run")
        << makeDocx({QStringLiteral("<w:r><w:t>") + QStringLiteral("<x>").repeated(100000) + QStringLiteral("y")
                     + QStringLiteral("</x>").repeated(100000) + QStringLiteral("</w:t></w:r>")})
        << "nests elements more than 256 deep";
    // 257 levels outside any w:t is one past the limit, showing the 256 check covers the whole
    // body and not only text runs.
    QTest::newRow("elements nested 257 deep in the body")
        << makeDocx({QStringLiteral("<w:r>") + QStringLiteral("<x>").repeated(257) + QStringLiteral("</x>").repeated(257)
                     + QStringLiteral("</w:r>")})
        << "nests elements more than 256 deep";
}

void TestWordDocument::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // Every row must throw RuntimeError; any other exception escapes and fails the test.
    try {
        ReadWordDocument(bytes);
        QFAIL("read without complaint");
    } catch (const RuntimeError &error) {
        QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
        // Messages must fit on one line, checked for every refusal.
        QVERIFY(!error.message().contains(QLatin1Char('\n')));
    }
}

// The tests use QImage but open no windows, so a GUI-less application object is enough.
QTEST_GUILESS_MAIN(TestWordDocument)
#include "tst_worddocument.moc"
