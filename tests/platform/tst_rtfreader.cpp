/*
 * Checks RtfReader::read, which turns rich-text bytes into a QTextDocument and reports through an
 * optional error string why input was refused. The helpers in the anonymous namespace do two jobs:
 * they build input, by wrapping a body in a minimal header or loading a fixture file, and they
 * flatten a result into strings that a test can compare, such as all block text, the text outside
 * tables, cell text, column widths and the format of a found word. Each data-driven pair of slots
 * feeds table rows of input and expected output through those helpers, while the remaining slots
 * read fixture files or generate very large input to check shape and bounds.
 */
#include "platform/rtfreader.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <numeric>

using corvane::RtfReader;

namespace {

// Supplies the header every inline case shares: code page 1252 is why a byte such as \'e9 or 0xE9
// reads as é, and the closing brace is added after the body.
QByteArray Rtf(const QByteArray &body)
{
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0 " + body + "}";
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    // qFatal stops the whole test run, not just one row, when a fixture cannot be opened.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot open %s", qPrintable(path));
    return file.readAll();
}

// Every block's text in document order, table cells included, one line per block.
QString FlatText(const QTextDocument &doc)
{
    QStringList lines;
    // Blocks inside table cells sit in the same block chain as body text, so cells show up here as
    // ordinary lines in document order.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines.join(u'\n');
}

// The text of the blocks outside any table, empty lines left out.
QString OutsideText(const QTextDocument &doc)
{
    QStringList lines;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // A cursor placed in a block reports a table only for blocks inside a cell; skipping empty
        // lines keeps the blank paragraphs around a table out of the comparison.
        if (!QTextCursor(b).currentTable() && !b.text().isEmpty())
            lines << b.text();
    }
    return lines.join(u'\n');
}

QList<QTextTable *> Tables(const QTextDocument &doc)
{
    QList<QTextTable *> tables;
    // Only direct children of the root frame are collected, so a table nested inside a cell would
    // not be counted.
    for (QTextFrame *frame : doc.rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            tables << table;
    }
    return tables;
}

QString CellText(QTextTable *table, int row, int column)
{
    const QTextTableCell cell = table->cellAt(row, column);
    QTextCursor c = cell.firstCursorPosition();
    // Selecting from the cell's first to its last cursor position takes all of its paragraphs;
    // selectedText joins them with U+2029, which is turned into '\n' so "one\ntwo" can be
    // compared.
    c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return c.selectedText().replace(QChar::ParagraphSeparator, u'\n');
}

// Rows apart by " / ", cells by " | ".
QString TableText(QTextTable *table)
{
    QStringList rows;
    for (int r = 0; r < table->rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columns(); ++c)
            cells << CellText(table, r, c);
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows.join(QStringLiteral(" / "));
}

// Fixed widths in pixels; -1 stands for a column left to the layout.
QList<int> ColumnWidths(QTextTable *table)
{
    QList<int> widths;
    for (const QTextLength &l : table->format().columnWidthConstraints())
        widths << (l.type() == QTextLength::FixedLength ? qRound(l.rawValue()) : -1);
    return widths;
}

// The format of the first character of probe, wherever it is in the document.
bool FindText(const QTextDocument &doc, const QString &probe, QTextCharFormat *chr,
              QTextBlockFormat *block)
{
    const QTextCursor found = doc.find(probe, 0, QTextDocument::FindCaseSensitively);
    if (found.isNull())
        return false;
    QTextCursor c(found);
    // charFormat returns the format of the character before the cursor, so the position is moved
    // one past the match start to read the probe's first character.
    c.setPosition(found.selectionStart() + 1);
    *chr = c.charFormat();
    *block = c.blockFormat();
    return true;
}

QString ColourName(const QTextCharFormat &f)
{
    // Yields an empty string when no foreground was set, which is how the rows expect the
    // automatic colour, rather than as black.
    return f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color().name() : QString();
}

} // namespace

// QtTest runs every private slot in turn; each _data slot fills the table of rows for the slot of
// the same name.
class TestRtfReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rejectsWhatIsNotRichText_data();
    void rejectsWhatIsNotRichText();
    void readsText_data();
    void readsText();
    void readsFormatting_data();
    void readsFormatting();
    void readsFixtureTable_data();
    void readsFixtureTable();
    void fixtureTableHasItsShape();
    void buildsTables_data();
    void buildsTables();
    void survivesMalformedFiles_data();
    void survivesMalformedFiles();
    void boundsHugeNestingAndRows();
    void readsSampleBandTable();
};

void TestRtfReader::rejectsWhatIsNotRichText_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("error");

    // Whitespace-only input counts as empty; anything else that does not open with a brace
    // followed by the rtf control word gets this second message, including a misspelt word or a
    // missing brace.
    const QString notBegin = QStringLiteral("not rich text: the file does not begin with {\\rtf");
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("not rich text: the file is empty");
    QTest::newRow("blank lines only") << QByteArray(" \r\n\t")
                                      << QStringLiteral("not rich text: the file is empty");
    QTest::newRow("plain text") << QByteArray("Hello {\\rtf1}") << notBegin;
    QTest::newRow("html") << QByteArray("<html><body>x</body></html>") << notBegin;
    QTest::newRow("brace without rtf word") << QByteArray("{\\rtx1 x}") << notBegin;
    QTest::newRow("word without brace") << QByteArray("\\rtf1 x}") << notBegin;
}

void TestRtfReader::rejectsWhatIsNotRichText()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, error);
    QTextDocument doc;
    // The document is filled first so that the emptiness check afterwards shows a refused read
    // still clears earlier content.
    doc.setPlainText(QStringLiteral("stale"));
    QString why;
    QVERIFY(!RtfReader::read(input, &doc, &why));
    QCOMPARE(why, error);
    QVERIFY(doc.isEmpty());
}

void TestRtfReader::readsText_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("text");

    QTest::newRow("plain words") << Rtf("Hello world") << QStringLiteral("Hello world");
    QTest::newRow("par ends a paragraph") << Rtf("One\\par Two") << QStringLiteral("One\nTwo");
    QTest::newRow("empty paragraphs kept") << Rtf("One\\par\\par Two")
                                           << QStringLiteral("One\n\nTwo");
    QTest::newRow("backslash newline ends a paragraph") << Rtf("One\\\nTwo")
                                                        << QStringLiteral("One\nTwo");
    QTest::newRow("line breaks inside the paragraph") << Rtf("One\\line Two")
                                                      << QStringLiteral("One\u2028Two");
    QTest::newRow("tab") << Rtf("a\\tab b") << QStringLiteral("a\tb");
    QTest::newRow("source line breaks are not text") << Rtf("a\r\nb\nc") << QStringLiteral("abc");
    // After \b the first space only ends the control word and is dropped; the second space is
    // text, hence "a b".
    QTest::newRow("delimiting space eaten, the next kept") << Rtf("a\\b  b") << QStringLiteral("a b");
    QTest::newRow("escaped backslash and braces") << Rtf("\\\\ \\{ \\}") << QStringLiteral("\\ { }");
    QTest::newRow("nbsp, optional and nonbreaking hyphen")
        << Rtf("a\\~b\\-c\\_d") << QStringLiteral("a\u00A0b\u00ADc\u2011d");
    QTest::newRow("hex escapes in windows-1252")
        << Rtf("caf\\'e9 \\'80 \\'93q\\'94") << QStringLiteral("café € “q”");
    QTest::newRow("8-bit bytes in windows-1252") << Rtf("\x80 and caf\xe9")
                                                 << QStringLiteral("€ and café");
    QTest::newRow("unicode with one fallback character") << Rtf("\\u8364?5")
                                                         << QStringLiteral("€5");
    QTest::newRow("uc2 skips two fallback characters") << Rtf("\\uc2\\u8364 EU5")
                                                       << QStringLiteral("€5");
    QTest::newRow("uc0 skips nothing") << Rtf("\\uc0\\u8364 5") << QStringLiteral("€5");
    QTest::newRow("hex escape as fallback") << Rtf("\\u233\\'e9t\\'e9") << QStringLiteral("été");
    QTest::newRow("uc is kept per group") << Rtf("{\\uc2 x}\\u8364?5") << QStringLiteral("x€5");
    QTest::newRow("fallback skip stops at a group") << Rtf("{\\uc3\\u8364 a}b")
                                                    << QStringLiteral("€b");
    // Negative values are taken modulo 65536: -255 gives 65281, U+FF01.
    QTest::newRow("negative unicode value") << Rtf("\\u-255?") << QStringLiteral("\uFF01");
    // -10179 gives 55357 (0xD83D) and -8704 gives 56832 (0xDE00), a high and low surrogate that
    // pair into U+1F600.
    QTest::newRow("surrogate pair") << Rtf("\\u-10179?\\u-8704?") << QStringLiteral("😀");
    QTest::newRow("lone surrogate replaced") << Rtf("\\u55357?x") << QStringLiteral("\uFFFDx");
    QTest::newRow("special character words")
        << Rtf("\\bullet\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote")
        << QStringLiteral("•—–‘’“”");
    QTest::newRow("unknown control words not shown")
        << Rtf("\\foo\\bar12 visible\\zzz-5  text") << QStringLiteral("visible text");
    QTest::newRow("starred destination skipped") << Rtf("{\\*\\unknowndest hidden}shown")
                                                 << QStringLiteral("shown");
    QTest::newRow("font and colour tables not shown")
        << Rtf("{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red1\\green2\\blue3;}x")
        << QStringLiteral("x");
    QTest::newRow("stylesheet, info, header and footer skipped")
        << Rtf("{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author A}}{\\header H}"
               "{\\footerl F}body")
        << QStringLiteral("body");
    // \bin6 takes the next six bytes as raw data, so the braces and backslash among them do not
    // open or close groups; the brace after them ends the picture group.
    QTest::newRow("picture with binary data skipped") << Rtf("{\\pict\\bin6 {}}}{\\}after")
                                                      << QStringLiteral("after");
    QTest::newRow("picture with hex data skipped") << Rtf("{\\pict\\wmetafile8 0a0b}x")
                                                   << QStringLiteral("x");
    QTest::newRow("field result shown, instruction skipped")
        << Rtf("{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}}")
        << QStringLiteral("link");
    QTest::newRow("hidden text dropped") << Rtf("a{\\v hidden}b") << QStringLiteral("ab");
    QTest::newRow("text after the closing brace ignored") << QByteArray("{\\rtf1 in}out")
                                                          << QStringLiteral("in");
    QTest::newRow("leading byte-order mark and blank lines")
        << QByteArray("\xEF\xBB\xBF \r\n{\\rtf1 ok}") << QStringLiteral("ok");
    // U+FFFC and U+2029 carry meaning inside a QTextDocument, so the reader is expected to replace
    // them with U+FFFD.
    QTest::newRow("characters reserved by the document replaced")
        << Rtf("\\u65532?\\u8233?") << QStringLiteral("\uFFFD\uFFFD");
}

void TestRtfReader::readsText()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, text);
    QTextDocument doc;
    // Starting from a non-empty error shows that a successful read clears it.
    QString error = QStringLiteral("unchanged");
    QVERIFY(RtfReader::read(input, &doc, &error));
    QVERIFY(error.isEmpty());
    QCOMPARE(FlatText(doc), text);
}

void TestRtfReader::readsFormatting_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("probe");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<qreal>("points");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<int>("alignment");

    const int left = Qt::AlignLeft;
    const QByteArray colours = "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}";
    // With no \fs in the input the expected size is 12 points; \fs counts half-points, so \fs36
    // gives 18.
    QTest::newRow("bold") << Rtf("\\b bold\\b0 plain") << "bold" << true << false << false
                          << 12.0 << QString() << left;
    QTest::newRow("b0 ends bold") << Rtf("\\b bold\\b0 plain") << "plain" << false << false
                                  << false << 12.0 << QString() << left;
    QTest::newRow("italic") << Rtf("\\i it\\i0 x") << "it" << false << true << false << 12.0
                            << QString() << left;
    QTest::newRow("underline") << Rtf("\\ul under\\ulnone x") << "under" << false << false
                               << true << 12.0 << QString() << left;
    QTest::newRow("ulnone ends underline") << Rtf("\\ul under\\ulnone x") << "x" << false
                                           << false << false << 12.0 << QString() << left;
    QTest::newRow("double underline reads as underline")
        << Rtf("\\uldb dbl") << "dbl" << false << false << true << 12.0 << QString() << left;
    QTest::newRow("fs in half-points") << Rtf("\\fs36 big") << "big" << false << false << false
                                       << 18.0 << QString() << left;
    QTest::newRow("group end restores the format")
        << Rtf("{\\b\\i\\fs40 in}out") << "out" << false << false << false << 12.0 << QString()
        << left;
    QTest::newRow("plain resets the character format")
        << Rtf("\\b\\i\\ul\\fs40 x\\plain y") << "y" << false << false << false << 12.0
        << QString() << left;
    QTest::newRow("cf picks a colour table entry")
        << Rtf(colours + "\\cf1 red") << "red" << false << false << false << 12.0
        << QStringLiteral("#ff0000") << left;
    QTest::newRow("cf0 is the automatic colour")
        << Rtf(colours + "\\cf2 x\\cf0 auto") << "auto" << false << false << false << 12.0
        << QString() << left;
    QTest::newRow("cf past the table is the automatic colour")
        << Rtf(colours + "\\cf9 far") << "far" << false << false << false << 12.0 << QString()
        << left;
    QTest::newRow("qc centres") << Rtf("\\qc mid\\par") << "mid" << false << false << false
                                << 12.0 << QString() << int(Qt::AlignHCenter);
    QTest::newRow("qr aligns right") << Rtf("\\qr end") << "end" << false << false << false
                                     << 12.0 << QString() << int(Qt::AlignRight);
    QTest::newRow("qj justifies") << Rtf("\\qj even") << "even" << false << false << false
                                  << 12.0 << QString() << int(Qt::AlignJustify);
    QTest::newRow("ql aligns left") << Rtf("\\qc\\ql start") << "start" << false << false
                                    << false << 12.0 << QString() << left;
    // \pard returns the paragraph to left alignment, but bold set by \b before it still applies to
    // "b".
    QTest::newRow("pard resets the alignment but not the font")
        << Rtf("\\b\\qc a\\par\\pard b") << "b" << true << false << false << 12.0 << QString()
        << left;
}

void TestRtfReader::readsFormatting()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, probe);
    QTextDocument doc;
    QVERIFY(RtfReader::read(input, &doc));
    QTextCharFormat chr;
    QTextBlockFormat block;
    // When the probe is not found, the document's flat text is printed to show what was read.
    QVERIFY2(FindText(doc, probe, &chr, &block), qPrintable(FlatText(doc)));
    QTEST(chr.fontWeight() == QFont::Bold, "bold");
    QTEST(chr.fontItalic(), "italic");
    QTEST(chr.fontUnderline(), "underline");
    QTEST(chr.fontPointSize(), "points");
    QTEST(ColourName(chr), "colour");
    QTEST(int(block.alignment()), "alignment");
}

void TestRtfReader::readsFixtureTable_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("colour");

    QTest::newRow("bold header, first cell") << 0 << 0 << "Name" << true << QString();
    QTest::newRow("bold header, last cell") << 0 << 2 << "Unit" << true << QString();
    QTest::newRow("hex escape e9 in a cell") << 1 << 0 << "Café" << false << QString();
    QTest::newRow("colour 1 from the colour table") << 1 << 1 << "red" << false << "#ff0000";
    QTest::newRow("unicode euro with fallback skipped") << 1 << 2 << "5 €" << false << QString();
    QTest::newRow("colour 2 from the colour table") << 2 << 0 << "green" << false << "#008000";
    QTest::newRow("colour 3 from the colour table") << 2 << 1 << "blue" << false << "#0000ff";
}

void TestRtfReader::readsFixtureTable()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QTextDocument doc;
    // CORVANE_TEST_DATA is a string literal joined to the relative path by the compiler.
    QVERIFY(RtfReader::read(ReadFile(CORVANE_TEST_DATA "/rtf-cases/table.rtf"), &doc));
    const QList<QTextTable *> tables = Tables(doc);
    QCOMPARE(tables.size(), 1);
    QTEST(CellText(tables[0], row, column), "text");
    // At the start of a non-empty block, charFormat returns the format of the character after the
    // cursor, so this is the cell's first character.
    const QTextCharFormat chr = tables[0]->cellAt(row, column).firstCursorPosition().charFormat();
    QTEST(chr.fontWeight() == QFont::Bold, "bold");
    QTEST(ColourName(chr), "colour");
}

void TestRtfReader::fixtureTableHasItsShape()
{
    QTextDocument doc;
    QVERIFY(RtfReader::read(ReadFile(CORVANE_TEST_DATA "/rtf-cases/table.rtf"), &doc));
    const QList<QTextTable *> tables = Tables(doc);
    QCOMPARE(tables.size(), 1);
    QCOMPARE(tables[0]->rows(), 3);
    QCOMPARE(tables[0]->columns(), 3);
    // Column widths come from the fixture's \cellx values, converted from twips to pixels.
    QCOMPARE(ColumnWidths(tables[0]), (QList<int>{100, 200, 100}));
    QCOMPARE(OutsideText(doc), QStringLiteral("Before the table\nAfter the table"));
    QCOMPARE(doc.find(QStringLiteral("last")).charFormat().fontItalic(), true);
}

void TestRtfReader::buildsTables_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("tables");
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<QString>("outside");

    QTest::newRow("two rows of two cells, widths from cellx")
        << Rtf("\\trowd\\cellx1500\\cellx4500\\pard\\intbl a\\cell b\\cell\\row"
               "\\trowd\\cellx1500\\cellx4500\\pard\\intbl c\\cell d\\cell\\row")
        << QStringList{"a | b / c | d"} << QList<int>{100, 200} << QString();
    // Widths are taken from the row definition even when \trowd and \cellx come after the cell
    // marks: 3000 then 4500 twips give 200 and 100.
    QTest::newRow("row definition after the cells")
        << Rtf("\\pard\\intbl a\\cell b\\cell\\trowd\\cellx3000\\cellx4500\\row")
        << QStringList{"a | b"} << QList<int>{200, 100} << QString();
    QTest::newRow("trleft moves the first column's left edge")
        << Rtf("\\trowd\\trleft-108\\cellx1392\\intbl a\\cell\\row") << QStringList{"a"}
        << QList<int>{100} << QString();
    QTest::newRow("cell without trowd")
        << Rtf("a\\cell b\\cell\\row") << QStringList{"a | b"} << QList<int>{} << QString();
    // Without a final \row the open row is still closed; the second cell has no \cellx, so its
    // width is left to the layout.
    QTest::newRow("last row without row mark at the end")
        << Rtf("\\trowd\\cellx1000\\intbl a\\cell b") << QStringList{"a | b"} << QList<int>{67, -1}
        << QString();
    QTest::newRow("row without cells adds nothing")
        << Rtf("\\trowd\\cellx1000\\row\\pard x") << QStringList{} << QList<int>{} << "x";
    QTest::newRow("more cells than cellx")
        << Rtf("\\trowd\\cellx1500\\intbl a\\cell b\\cell c\\cell\\row")
        << QStringList{"a | b | c"} << QList<int>{100, -1, -1} << QString();
    QTest::newRow("short row leaves cells empty")
        << Rtf("\\trowd\\cellx1500\\cellx3000\\cellx4500\\intbl a\\cell b\\cell c\\cell\\row"
               "\\trowd\\cellx1500\\intbl d\\cell\\row")
        << QStringList{"a | b | c / d |  | "} << QList<int>{100, 100, 100} << QString();
    QTest::newRow("paragraphs inside a cell")
        << Rtf("\\trowd\\cellx1500\\cellx3000\\intbl one\\par two\\cell three\\cell\\row")
        << QStringList{"one\ntwo | three"} << QList<int>{100, 100} << QString();
    QTest::newRow("body text before and after")
        << Rtf("before\\par\\trowd\\cellx1500\\intbl a\\cell\\row\\pard after\\par")
        << QStringList{"a"} << QList<int>{100} << "before\nafter";
    QTest::newRow("body text splits two tables")
        << Rtf("\\trowd\\cellx1500\\intbl a\\cell\\row\\pard mid\\par"
               "\\trowd\\cellx1500\\intbl b\\cell\\row")
        << QStringList{"a", "b"} << QList<int>{100} << "mid";
    QTest::newRow("intbl paragraph without cell mark becomes a cell")
        << Rtf("\\intbl a\\par\\pard b\\par") << QStringList{"a"} << QList<int>{} << "b";
}

void TestRtfReader::buildsTables()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, tables);
    QTextDocument doc;
    QVERIFY(RtfReader::read(input, &doc));
    QStringList found;
    for (QTextTable *table : Tables(doc))
        found << TableText(table);
    QCOMPARE(found, tables);
    // Widths are checked for the first table only; an empty expected list means no width
    // constraints were set.
    if (!tables.isEmpty())
        QTEST(ColumnWidths(Tables(doc).first()), "widths");
    QTEST(OutsideText(doc), "outside");
}

void TestRtfReader::survivesMalformedFiles_data()
{
    QTest::addColumn<QString>("path");
    const QDir dir(QStringLiteral(CORVANE_TEST_DATA "/rtf-cases/malformed"));
    // Rows come from the malformed fixtures, sorted by file name; the QVERIFY makes the test fail
    // if none are found rather than pass vacuously.
    const QStringList names = dir.entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name);
    QVERIFY(!names.isEmpty());
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << dir.filePath(name);
}

void TestRtfReader::survivesMalformedFiles()
{
    QFETCH(QString, path);
    QTextDocument doc;
    QVERIFY(RtfReader::read(ReadFile(path), &doc));
    // Each case starts with the word "kept" before the damage: what comes before it survives.
    QVERIFY2(FlatText(doc).contains(QStringLiteral("kept")), qPrintable(FlatText(doc)));
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QString text = b.text();
        // Neither of these two noncharacters nor the object replacement character may reach the
        // document's text.
        QVERIFY(!text.contains(QChar(0xFDD0)) && !text.contains(QChar(0xFDD1)));
        QVERIFY(!text.contains(QChar::ObjectReplacementCharacter));
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A valid high-low pair is stepped over as a unit; any other surrogate, lone or out of
            // order, fails the check.
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            else
                QVERIFY(!text[i].isSurrogate());
        }
    }
    // Asking for the document size makes the layout run over the whole result.
    QVERIFY(doc.documentLayout()->documentSize().height() > 0); // lays out without trouble
}

void TestRtfReader::boundsHugeNestingAndRows()
{
    const int n = 100000;
    QTextDocument doc;
    // 100000 nested groups must neither fail the read nor drop text: both the innermost word and
    // the text after the groups close are kept.
    QVERIFY(RtfReader::read(Rtf(QByteArray(n, '{') + "deep" + QByteArray(n, '}') + " back"),
                            &doc));
    QCOMPARE(FlatText(doc), QStringLiteral("deep back"));

    QByteArray wide = "\\trowd\\cellx100\\intbl ";
    for (int i = 0; i < n; ++i)
        wide += "c" + QByteArray::number(i) + "\\cell ";
    // The same document is reused; the single-table count afterwards shows a read replaces earlier
    // content.
    QVERIFY(RtfReader::read(Rtf(wide + "\\row"), &doc));
    QCOMPARE(Tables(doc).size(), 1);
    QTextTable *table = Tables(doc).first();
    // One row of 100000 cells is capped at kMaxColumns columns; the last column ends with the
    // final cell's text on its own line, so cells past the cap are not dropped.
    QCOMPARE(table->columns(), RtfReader::kMaxColumns);
    QVERIFY(CellText(table, 0, RtfReader::kMaxColumns - 1).endsWith(QStringLiteral("\nc99999")));

    QByteArray sparse = "\\trowd\\intbl " + QByteArray("\\cell ").repeated(64) + "\\row";
    // A first row of 64 empty cells is followed by 100000 one-cell rows, whether they land in one
    // table or several.
    sparse += QByteArray("\\trowd\\intbl x\\cell\\row").repeated(n);
    QVERIFY(RtfReader::read(Rtf(sparse), &doc));
    qint64 rowsFound = 0;
    qint64 cellsMade = 0;
    for (QTextTable *table : Tables(doc)) {
        rowsFound += table->rows();
        cellsMade += qint64(table->rows()) * table->columns();
    }
    QCOMPARE(rowsFound, n + 1);
    // Padding every short row to 64 columns would make about 6.4 million cells; the bound allows
    // only about two cells for each row or early cell.
    QVERIFY2(cellsMade < 2 * (n + 64), "a short row after a wide one is not padded forever");

    const int rows = 20000;
    QByteArray tall;
    for (int i = 0; i < rows; ++i)
        tall += "\\trowd\\cellx100\\cellx200\\intbl r" + QByteArray::number(i) + "\\cell x\\cell\\row";
    QVERIFY(RtfReader::read(Rtf(tall), &doc));
    QCOMPARE(Tables(doc).size(), 1);
    QCOMPARE(Tables(doc).first()->rows(), rows);
    QCOMPARE(CellText(Tables(doc).first(), rows - 1, 0), QStringLiteral("r19999"));
}

void TestRtfReader::readsSampleBandTable()
{
    QTextDocument doc;
    QString error;
    // On failure the reader's error string is printed.
    QVERIFY2(RtfReader::read(ReadFile(CORVANE_SAMPLE_SOURCE "/NTO-1.rtf"), &doc, &error),
             qPrintable(error));

    const QTextBlock title = doc.begin();
    QCOMPARE(title.text(), QStringLiteral("Amateur Radio Bands at a Glance"));
    // charFormat at the start of the non-empty title block reports its first character's format.
    QCOMPARE(QTextCursor(title).charFormat().fontWeight(), int(QFont::Bold));

    const QList<QTextTable *> tables = Tables(doc);
    QCOMPARE(tables.size(), 1);
    QTextTable *table = tables[0];
    QCOMPARE(table->columns(), 4);
    QCOMPARE(table->rows(), 13);
    const QStringList header{"Band", "Frequency limits", "Wavelength", "Typical use"};
    for (int c = 0; c < 4; ++c) {
        QCOMPARE(CellText(table, 0, c), header[c]);
        // Bold in the header row must not carry into the first data row.
        QCOMPARE(table->cellAt(0, c).firstCursorPosition().charFormat().fontWeight(),
                 int(QFont::Bold));
        QCOMPARE(table->cellAt(1, c).firstCursorPosition().charFormat().fontWeight(),
                 int(QFont::Normal));
    }
    QCOMPARE(CellText(table, 1, 0), QStringLiteral("160 m"));
    QCOMPARE(CellText(table, 1, 1), QStringLiteral("1.800–2.000 MHz"));
    QCOMPARE(CellText(table, 12, 0), QStringLiteral("70 cm"));
    QCOMPARE(CellText(table, 12, 1), QStringLiteral("420–450 MHz"));

    const QList<int> widths = ColumnWidths(table);
    QCOMPARE(widths.size(), 4);
    QVERIFY(!widths.contains(-1));
    // Every column has a fixed width, and together they stay within 8655 twips converted to
    // pixels, with one pixel to spare.
    QVERIFY(std::accumulate(widths.begin(), widths.end(), 0) <= 8655 / RtfReader::kTwipsPerPixel + 1);

    const QTextCursor note = doc.find(QStringLiteral("ITU Region 2"));
    QVERIFY(!note.isNull());
    // The note is found outside the table and in italics, so the text after the table was read
    // back as body text.
    QVERIFY(!note.currentTable());
    QVERIFY(note.charFormat().fontItalic());
}

QTEST_MAIN(TestRtfReader)
#include "tst_rtfreader.moc"
