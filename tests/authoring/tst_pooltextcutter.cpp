/*
 * Tests for PoolTextCutter, which slices a pool text into records that each begin at a G9 marker,
 * with 1-based positions where 0 means not found. The search, nextRecordNumber, cut and
 * leadingNumber helpers are checked alone first, then nextRecord and acceptRecord one call at a
 * time. Trace collects what the cutter hands to its callbacks. cutAll repeats nextRecord then
 * acceptRecord the way the tool does, so whole texts can be checked, including ones past 40,000
 * characters. Each case checks both the callback output and the MarkPos and ReadPos fields the
 * cutter leaves behind.
 */
#include "authoring/pooltextcutter.h"

#include <QFile>
#include <QTest>

#include <optional>

using namespace corvane;

namespace {

// Gives the label Trace puts before each write, so an expected write reads as "Question=Why?"; a
// value outside the seven cases yields an empty label.
QString fieldName(CutField field)
{
    switch (field) {
    case CutField::Number:
        return QStringLiteral("Number");
    case CutField::Question:
        return QStringLiteral("Question");
    case CutField::Answer:
        return QStringLiteral("Answer");
    case CutField::A:
        return QStringLiteral("A");
    case CutField::B:
        return QStringLiteral("B");
    case CutField::C:
        return QStringLiteral("C");
    case CutField::D:
        return QStringLiteral("D");
    }
    return QString();
}

// Everything the cutter reports to the window, in the order it reports it.
struct Trace
{
    // Each write as "<field>=<text>" in call order, so a case can compare which fields were
    // written and how far the cutter got before an error.
    QStringList writes;
    // Every position passed to the shower callback, in call order.
    QList<qint64> shown;
    // Sentinel that stays when the previewer is never called, which the nextRecord cases use to
    // prove a failed search leaves the preview alone.
    QString preview = QStringLiteral("<no preview>");
    // Message of a caught CutError; stays empty on success, so cases compare it against "".
    QString error;

    // The three factories return lambdas that capture this, so the Trace must outlive every cutter
    // call that uses them.
    auto writer()
    {
        return [this](CutField field, const QString &text) {
            writes << fieldName(field) + QLatin1Char('=') + text;
        };
    }
    auto shower()
    {
        return [this](std::int64_t pos) { shown << static_cast<qint64>(pos); };
    }
    auto previewer()
    {
        return [this](const QString &text) { preview = text; };
    }
};

// One record in the import's layout: number, ": ", question, " answer", four choices.
QString record(const QString &number, const QString &question, int answer, const QStringList &choices)
{
    // With number "G9A01", question "Why?", answer 2 and choices one to four, this yields exactly
    // kFirst.
    QString text = number + QStringLiteral(": ") + question + QLatin1Char(' ')
                   + QString::number(answer) + QLatin1Char('\n');
    // Each choice line is a letter, ". ", the text and a line break, so the choice slice the
    // cutter writes is the blank, the text and the break, e.g. " one\n".
    const char letters[] = {'A', 'B', 'C', 'D'};
    for (int i = 0; i < 4; ++i)
        text += QLatin1Char(letters[i]) + QStringLiteral(". ") + choices.at(i) + QLatin1Char('\n');
    return text;
}

// One accepted record as cutAll sees it.
struct Cut
{
    // Texts in writer call order: 0 number, 1 question, 2 answer, 3 to 6 choices A to D.
    QStringList fields;
    // MarkPos right after nextRecord, which is the 1-based position of the record's G9.
    std::int64_t markPos = 0;
};

// The whole Next G9 / Accept cycle as the tool drives it; stops at the first error.
QList<Cut> cutAll(PoolTextCutter &cutter, QString *error = nullptr)
{
    QList<Cut> cuts;
    for (;;) {
        QString preview;
        // The preview is kept because acceptRecord reads the record number from it. A CutError
        // from nextRecord means no marker is left, which is the normal end of the text, so error
        // stays untouched.
        try {
            cutter.nextRecord({}, [&](const QString &text) { preview = text; });
        } catch (const CutError &) {
            return cuts;
        }
        Cut cut;
        // Read before acceptRecord, which moves MarkPos on to one before the next G9 (45 when
        // kFirst is followed by kSecond).
        cut.markPos = cutter.MarkPos;
        try {
            // The trailing true lets the last record's choice D run to the end of the text; with
            // false that record would fail for want of a following G9. A CutError here means a
            // broken record, so its message is handed back.
            cutter.acceptRecord(
                preview, [&](CutField, const QString &text) { cut.fields << text; }, {}, true);
        } catch (const CutError &e) {
            if (error)
                *error = e.message();
            return cuts;
        }
        cuts << cut;
    }
}

// kFirst is 45 characters long, so kSecond appended to it starts at position 46.
const QString kFirst = QStringLiteral("G9A01: Why? 2\nA. one\nB. two\nC. three\nD. four\n");
const QString kSecond = QStringLiteral("G9A02: Next? 1\nA. five\nB. six\nC. seven\nD. eight\n");

} // namespace

// Each *_data slot fills the rows that the slot of the same name then runs once per row.
class TestPoolTextCutter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void search_data();
    void search();
    void nextRecordNumber_data();
    void nextRecordNumber();
    void cut_data();
    void cut();
    void badArguments_data();
    void badArguments();
    void leadingNumber_data();
    void leadingNumber();
    void nextRecord_data();
    void nextRecord();
    void acceptRecord_data();
    void acceptRecord();
    void acceptTwiceWithoutNext();
    void cycle_data();
    void cycle();
    void degenerateTexts_data();
    void degenerateTexts();
};

void TestPoolTextCutter::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<qint64>("expected");

    // In "xx g9a01" the g at index 3 is reported as 4. A start of 3 in the two-character "G9" is
    // just past the end and finds nothing. Case is ignored in both marker and text.
    QTest::newRow("marker at the start") << "G9A01" << qint64(1) << "G9" << qint64(1);
    QTest::newRow("lower-case marker matches") << "xx g9a01" << qint64(1) << "G9" << qint64(4);
    QTest::newRow("lower-case search matches capitals") << "A. x B. y" << qint64(1) << "b." << qint64(6);
    QTest::newRow("marker at start position counts") << "B. B." << qint64(4) << "B." << qint64(4);
    QTest::newRow("marker before start skipped") << "B. B." << qint64(2) << "B." << qint64(4);
    QTest::newRow("not found") << "A. only" << qint64(1) << "B." << qint64(0);
    QTest::newRow("start just past the end") << "G9" << qint64(3) << "G9" << qint64(0);
    QTest::newRow("start far beyond the end") << "G9" << qint64(1000) << "G9" << qint64(0);
    // 40,000 x's and then "?", so the match lies at 40001; both the start and the result exceed
    // 32767.
    QTest::newRow("start beyond 32767 in a long text")
        << QString(40000, QLatin1Char('x')) + QStringLiteral("?") << qint64(33000) << "?"
        << qint64(40001);
    QTest::newRow("empty text") << "" << qint64(1) << "G9" << qint64(0);
}

void TestPoolTextCutter::search()
{
    QFETCH(QString, text);
    QFETCH(qint64, start);
    QFETCH(QString, marker);
    QFETCH(qint64, expected);
    PoolTextCutter cutter;
    cutter.PoolText = text;
    QCOMPARE(static_cast<qint64>(cutter.search(start, marker)), expected);
    // A start far beyond any text finds nothing instead of wrapping around.
    QCOMPARE(cutter.search(std::int64_t(1) << 62, marker), std::int64_t(0));
}

void TestPoolTextCutter::nextRecordNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("expected");

    // Only a G9 that begins a full record number counts. In "G9 G9x1 G9C03" the bare G9 at 1 and
    // G9x1 at 4 are passed over and G9C03 at 9 is found; "G9A0" cut off by the end of the text
    // gives 0.
    QTest::newRow("at the start") << "G9A01 x" << qint64(1) << qint64(1);
    QTest::newRow("lower case") << "x g9b02 y" << qint64(1) << qint64(3);
    QTest::newRow("a marker that is no number is passed over") << "G9 G9x1 G9C03" << qint64(1) << qint64(9);
    QTest::newRow("a number before start is passed over") << "G9A01 G9A02" << qint64(2) << qint64(7);
    QTest::newRow("cut short at the end") << "G9A01 G9A0" << qint64(2) << qint64(0);
    QTest::newRow("none") << "no records" << qint64(1) << qint64(0);
    QTest::newRow("start beyond the end") << "G9A01" << qint64(6) << qint64(0);
}

void TestPoolTextCutter::nextRecordNumber()
{
    QFETCH(QString, text);
    QFETCH(qint64, start);
    QFETCH(qint64, expected);
    PoolTextCutter cutter;
    cutter.PoolText = text;
    QCOMPARE(static_cast<qint64>(cutter.nextRecordNumber(start)), expected);
}

void TestPoolTextCutter::cut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("expected");

    // cut takes count characters from the 1-based start, fewer where the text ends: start 2, count
    // 3 of "abcdef" gives "bcd". Starts past the end and huge counts give empty or clipped results
    // instead of throwing.
    QTest::newRow("inside the text") << "abcdef" << qint64(2) << qint64(3) << "bcd";
    QTest::newRow("fewer when the text ends") << "abcdef" << qint64(5) << qint64(10) << "ef";
    QTest::newRow("zero count") << "abcdef" << qint64(2) << qint64(0) << "";
    QTest::newRow("start just past the end") << "abcdef" << qint64(7) << qint64(3) << "";
    QTest::newRow("start far beyond the end") << "abcdef" << (qint64(1) << 40) << qint64(3) << "";
    QTest::newRow("huge count") << "abcdef" << qint64(1) << (qint64(1) << 62) << "abcdef";
    QTest::newRow("beyond 32767 in a long text")
        << QString(40000, QLatin1Char('x')) + QStringLiteral("tail") << qint64(40001) << qint64(4)
        << "tail";
}

void TestPoolTextCutter::cut()
{
    QFETCH(QString, text);
    QFETCH(qint64, start);
    QFETCH(qint64, count);
    QFETCH(QString, expected);
    PoolTextCutter cutter;
    cutter.PoolText = text;
    QCOMPARE(cutter.cut(start, count), expected);
}

void TestPoolTextCutter::badArguments_data()
{
    QTest::addColumn<bool>("isSearch");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("count");

    // A start below 1, for search or cut, or a negative count for cut, throws CutError. Zero
    // counts and starts past the end do not throw, as the search and cut rows show.
    QTest::newRow("search from 0") << true << qint64(0) << qint64(0);
    QTest::newRow("search from a negative position") << true << qint64(-5) << qint64(0);
    QTest::newRow("cut from 0") << false << qint64(0) << qint64(3);
    QTest::newRow("cut a negative count") << false << qint64(2) << qint64(-1);
    QTest::newRow("cut from 0 beyond an empty text") << false << qint64(0) << qint64(0);
}

void TestPoolTextCutter::badArguments()
{
    QFETCH(bool, isSearch);
    QFETCH(qint64, start);
    QFETCH(qint64, count);
    PoolTextCutter cutter;
    cutter.PoolText = QStringLiteral("G9A01 text");
    if (isSearch)
        QVERIFY_THROWS_EXCEPTION(CutError, cutter.search(start, QStringLiteral("G9")));
    else
        QVERIFY_THROWS_EXCEPTION(CutError, cutter.cut(start, count));
}

void TestPoolTextCutter::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // The number at the start is returned as a string. Blanks and tabs before it are skipped, a
    // line break is not, and a sign must touch the digits. One decimal point is read. The result
    // drops leading zeros, trailing fraction zeros and the sign of zero, and keeps digits beyond
    // any integer type whole.
    QTest::newRow("blank then digit then bracket") << " 3)" << "3";
    QTest::newRow("no number") << "x" << "0";
    QTest::newRow("empty") << "" << "0";
    QTest::newRow("trailing point") << "2." << "2";
    QTest::newRow("digits then letters") << "12abc" << "12";
    QTest::newRow("tabs and blanks skipped") << "\t \t4\n" << "4";
    QTest::newRow("line break is not skipped") << "\n3\n" << "0";
    QTest::newRow("minus sign") << "-4 " << "-4";
    QTest::newRow("plus sign") << "+2" << "2";
    QTest::newRow("sign alone") << "- 3" << "0";
    QTest::newRow("minus zero") << "-0" << "0";
    QTest::newRow("decimal fraction") << "1.50" << "1.5";
    QTest::newRow("fraction without whole part") << ".5" << "0.5";
    QTest::newRow("point alone") << "." << "0";
    QTest::newRow("leading zeros") << "007" << "7";
    QTest::newRow("second point ends the number") << "1.2.3" << "1.2";
    QTest::newRow("longer than any integer type")
        << "123456789012345678901234567890" << "123456789012345678901234567890";
}

void TestPoolTextCutter::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(PoolTextCutter::leadingNumber(text), expected);
}

void TestPoolTextCutter::nextRecord_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("readPos");
    QTest::addColumn<QString>("preview");
    QTest::addColumn<qint64>("markPos");
    QTest::addColumn<qint64>("readPosAfter");
    QTest::addColumn<QString>("error");

    // The previewer is not called when the search fails, so those rows expect this sentinel.
    const QString none = QStringLiteral("<no preview>");
    // Columns: text, ReadPos before, preview, MarkPos after, ReadPos after, error. The search
    // starts at ReadPos + 1, so ReadPos 0 finds a G9 at 1, and ReadPos 1 in kFirst + kSecond skips
    // the first record and finds 46. A found record sets both MarkPos and ReadPos to its G9.
    QTest::newRow("empty text") << "" << qint64(0) << none << qint64(0) << qint64(0)
                                << "no record marker G9 after position 0";
    QTest::newRow("text beginning with G9 gives it on the first Next G9")
        << kFirst << qint64(0) << kFirst << qint64(1) << qint64(1) << "";
    QTest::newRow("lower-case g9 is a marker")
        << "Pool G\ng9a01: x" << qint64(0) << "g9a01: x" << qint64(8) << qint64(8) << "";
    QTest::newRow("searches after ReadPos")
        << kFirst + kSecond << qint64(1) << kSecond << qint64(46) << qint64(46) << "";
    // The preview is the text from the G9 onwards, cut to 1000 characters: "G9" plus 998 x's.
    QTest::newRow("preview capped at 1000 characters")
        << "G9" + QString(1500, QLatin1Char('x')) << qint64(0)
        << "G9" + QString(998, QLatin1Char('x')) << qint64(1) << qint64(1) << "";
    // On failure MarkPos becomes 0 and ReadPos keeps its old value.
    QTest::newRow("no marker left keeps preview and ReadPos")
        << kFirst << qint64(1) << none << qint64(0) << qint64(1)
        << "no record marker G9 after position 1";
    QTest::newRow("ReadPos beyond the end")
        << kFirst << qint64(500) << none << qint64(0) << qint64(500)
        << "no record marker G9 after position 500";
}

void TestPoolTextCutter::nextRecord()
{
    QFETCH(QString, text);
    QFETCH(qint64, readPos);
    QFETCH(QString, preview);
    QFETCH(qint64, markPos);
    QFETCH(qint64, readPosAfter);
    QFETCH(QString, error);

    PoolTextCutter cutter;
    cutter.PoolText = text;
    cutter.ReadPos = readPos;
    // No row expects 77, so every row proves that nextRecord writes MarkPos, including 0 on
    // failure.
    cutter.MarkPos = 77;
    Trace trace;
    try {
        cutter.nextRecord(trace.shower(), trace.previewer());
    } catch (const CutError &e) {
        trace.error = e.message();
    }
    // The shower is called exactly once, with the ReadPos from before the search, even when the
    // search then fails.
    QCOMPARE(trace.shown, QList<qint64>{readPos});
    QCOMPARE(trace.preview, preview);
    QCOMPARE(static_cast<qint64>(cutter.MarkPos), markPos);
    QCOMPARE(static_cast<qint64>(cutter.ReadPos), readPosAfter);
    QCOMPARE(trace.error, error);
}

void TestPoolTextCutter::acceptRecord_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("endOfTextEndsRecord");
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<QList<qint64>>("shown");
    QTest::addColumn<qint64>("markPos");
    QTest::addColumn<qint64>("readPos");
    QTest::addColumn<QString>("error");

    // kFirst: "G9A01" 1-5, ": " 6-7, "Why?" 8-11, " 2\n" 12-14, "A." 15, "B." 22, "C." 29,
    // "D." 38, the next "G9" 46.
    const QStringList first = {"Number=G9A01", "Question=Why?", "Answer=2", "A= one\n",
                               "B= two\n",     "C= three\n",    "D= four\n"};
    // Shown are the question start 8, the answer start 12, the B., C. and D. markers, and finally
    // ReadPos. Success leaves MarkPos one before the next G9 (46 - 1 = 45) and ReadPos three
    // before it (43), so the next Next G9 searches from 44 and lands on 46.
    QTest::newRow("record followed by another: ReadPos ends 3 before its G9")
        << kFirst + kSecond << false << first << QList<qint64>{8, 12, 22, 29, 38, 43} << qint64(45)
        << qint64(43) << "";
    // Without endOfTextEndsRecord, nothing closes choice D. Six fields are written, MarkPos
    // becomes -1, and ReadPos becomes 40, the search start just past "D." at 38.
    QTest::newRow("last record, window: D not written, error")
        << kFirst << false << first.mid(0, 6) << QList<qint64>{8, 12, 22, 29, 38} << qint64(-1)
        << qint64(40) << "no record marker G9 after choice D, searched from position 40";
    // With it, the end of the 45-character text acts as a G9 at 46, giving the same positions as
    // when kSecond follows.
    QTest::newRow("last record, tool: D runs to the end of the text")
        << kFirst << true << first << QList<qint64>{8, 12, 22, 29, 38, 43} << qint64(45)
        << qint64(43) << "";
    QTest::newRow("lower-case markers count")
        << "g9a01: why? 3\na. x\nb. y\nc. z\nd. w\ng9a02" << false
        << QStringList{"Number=g9a01", "Question=why?", "Answer=3", "A= x\n", "B= y\n",
                       "C= z\n", "D= w\n"}
        << QList<qint64>{8, 12, 20, 25, 30, 32} << qint64(34) << qint64(32) << "";
    // Markers are plain substrings: the "B." in "dB." at 23 ends choice A as " 10 d", and the real
    // B. line falls into choice B.
    QTest::newRow("B. inside choice A ends choice A there")
        << "G9B01: Gain? 4\nA. 10 dB. gain\nB. 3 dB\nC. 6 dB\nD. 0 dB\nG9" << false
        << QStringList{"Number=G9B01", "Question=Gain?", "Answer=4", "A= 10 d",
                       "B= gain\nB. 3 dB\n", "C= 6 dB\n", "D= 0 dB\n"}
        << QList<qint64>{8, 13, 23, 39, 47, 52} << qint64(54) << qint64(52) << "";
    // Slices are taken raw, so line breaks, tabs and blanks around the markers stay in the written
    // text.
    QTest::newRow("line breaks and blanks belong to the slices")
        << "G9C01: What\r\nis it ?\t1\r\nA.  a \r\n\r\nB.b\r\nC.c\r\nD.d \r\nG9" << false
        << QStringList{"Number=G9C01", "Question=What\r\nis it ?", "Answer=1",
                       "A=  a \r\n\r\n", "B=b\r\n", "C=c\r\n", "D=d \r\n"}
        << QList<qint64>{8, 21, 35, 40, 45, 48} << qint64(50) << qint64(48) << "";
    // The answer slice "\n2\n" starts with a line break, which leadingNumber does not skip, so 0
    // is written.
    QTest::newRow("answer chars not beginning with a number store 0")
        << "G9A01: Why?\n2\nA. a\nB. b\nC. c\nD. d\nG9" << false
        << QStringList{"Number=G9A01", "Question=Why?", "Answer=0", "A= a\n", "B= b\n",
                       "C= c\n", "D= d\n"}
        << QList<qint64>{8, 12, 20, 25, 30, 32} << qint64(34) << qint64(32) << "";
    // A missing "?" fails after the number has been written, with MarkPos 0 and ReadPos at the
    // question start 8.
    QTest::newRow("no question mark: only the number written")
        << "G9A01: Why\nA. a\nB. b\nC. c\nD. d\n" << false << QStringList{"Number=G9A01"}
        << QList<qint64>{8} << qint64(0) << qint64(8)
        << "no \"?\" ending the question, searched from position 8";
    // A record must not take its markers from the next one: nothing of it is written.
    QTest::newRow("question mark only in the next record: refused")
        << "G9A01: Why\nG9A02: ok? 1\nA. a\nB. b\nC. c\nD. d\n" << true << QStringList{}
        << QList<qint64>{} << qint64(1) << qint64(1)
        << "no \"?\" ending the question before the next record G9A02 at position 12";
    // G9A02 sits at 30 and the only B. lies after it. As in the row above, the refusal leaves
    // MarkPos and ReadPos at 1 and shows no position.
    QTest::newRow("choice B. only in the next record: refused")
        << "G9A01: Why? 2\nA. a\nC. c\nD. d\nG9A02: How? 1\nA. a\nB. b\nC. c\nD. d\n" << true
        << QStringList{} << QList<qint64>{} << qint64(1) << qint64(1)
        << "no choice marker B. before the next record G9A02 at position 30";
    // B. at 15 comes before A. at 20, so once A. is found, the next B. lies beyond G9A02 at 35.
    QTest::newRow("markers out of order: refused")
        << "G9A01: Why? 2\nB. b\nA. a\nC. c\nD. d\nG9A02: How? 1\nA. a\nB. b\nC. c\nD. d\n"
        << true << QStringList{} << QList<qint64>{} << qint64(1) << qint64(1)
        << "no choice marker B. before the next record G9A02 at position 35";
    // A trailing bare "G9" is no record number, so these rows fail where the marker search fails
    // instead of being refused up front. A missing A. leaves MarkPos 0, a missing B. or D. leaves
    // -1, and ReadPos is the position searched from.
    QTest::newRow("no choice marker A.")
        << "G9A01: Why? 2\nB. b\nC. c\nD. d\nG9" << false
        << QStringList{"Number=G9A01", "Question=Why?", "Answer=2"} << QList<qint64>{8, 12}
        << qint64(0) << qint64(12) << "no choice marker A., searched from position 12";
    QTest::newRow("no choice marker B. ending choice A")
        << "G9A01: Why? 2\nA. a\nC. c\nD. d\nG9" << false
        << QStringList{"Number=G9A01", "Question=Why?", "Answer=2"} << QList<qint64>{8, 12}
        << qint64(-1) << qint64(17) << "no choice marker B., searched from position 17";
    QTest::newRow("no choice marker D. ending choice C")
        << "G9A01: Why? 2\nA. a\nB. b\nC. c\nG9" << true
        << QStringList{"Number=G9A01", "Question=Why?", "Answer=2", "A= a\n", "B= b\n"}
        << QList<qint64>{8, 12, 20, 25} << qint64(-1) << qint64(27)
        << "no choice marker D., searched from position 27";
    // The text ends right after "D." at 30, so choice D is empty. The end acts as a G9 at 32,
    // giving MarkPos 31 and ReadPos 29, which is shown after D.'s 30.
    QTest::newRow("text ending right after D.")
        << "G9A01: Why? 2\nA. a\nB. b\nC. c\nD." << true
        << QStringList{"Number=G9A01", "Question=Why?", "Answer=2", "A= a\n", "B= b\n",
                       "C= c\n", "D="}
        << QList<qint64>{8, 12, 20, 25, 30, 29} << qint64(31) << qint64(29) << "";
    // "G9?" yields a number of only three characters, and its "?" at 3 lies before the question
    // start 8, so it is not found.
    QTest::newRow("record shorter than its number")
        << "G9?" << true << QStringList{"Number=G9?"} << QList<qint64>{8} << qint64(0)
        << qint64(8) << "no \"?\" ending the question, searched from position 8";
}

void TestPoolTextCutter::acceptRecord()
{
    QFETCH(QString, text);
    QFETCH(bool, endOfTextEndsRecord);
    QFETCH(QStringList, writes);
    QFETCH(QList<qint64>, shown);
    QFETCH(qint64, markPos);
    QFETCH(qint64, readPos);
    QFETCH(QString, error);

    PoolTextCutter cutter;
    cutter.PoolText = text;
    QString preview;
    // acceptRecord takes the record number from the preview that nextRecord produced, so
    // nextRecord must run first.
    cutter.nextRecord({}, [&](const QString &t) { preview = t; });
    Trace trace;
    try {
        cutter.acceptRecord(preview, trace.writer(), trace.shower(), endOfTextEndsRecord);
    } catch (const CutError &e) {
        trace.error = e.message();
    }
    QCOMPARE(trace.writes, writes);
    QCOMPARE(trace.shown, shown);
    QCOMPARE(static_cast<qint64>(cutter.MarkPos), markPos);
    QCOMPARE(static_cast<qint64>(cutter.ReadPos), readPos);
    QCOMPARE(trace.error, error);
}

void TestPoolTextCutter::acceptTwiceWithoutNext()
{
    PoolTextCutter cutter;
    cutter.PoolText = kFirst + kSecond;
    QString preview;
    cutter.nextRecord({}, [&](const QString &t) { preview = t; });
    // Empty writer and shower callbacks are accepted, and the last argument may be left out, since
    // kSecond follows here.
    cutter.acceptRecord(preview, {}, {});
    QCOMPARE(cutter.MarkPos, std::int64_t(45));

    // The same preview gives the number again; the question starts at the blank after
    // "G9A02:", the second separator char of the following record (46 + 6).
    Trace trace;
    // The question starts at MarkPos + 7 (1 + 7 = 8 for a fresh record, 45 + 7 = 52 here), so the
    // slices come from the second record while the number still comes from the old preview.
    cutter.acceptRecord(preview, trace.writer(), trace.shower(), true);
    const QStringList expected = {"Number=G9A01", "Question= Next?", "Answer=1", "A= five\n",
                                  "B= six\n",     "C= seven\n",      "D= eight\n"};
    QCOMPARE(trace.writes, expected);
    QCOMPARE(trace.shown.first(), qint64(52));
}

void TestPoolTextCutter::cycle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("error");

    QTest::newRow("empty text") << "" << QStringList{} << QStringList{} << "";
    // In cutAll the last record closes at the end of the text, and the failed Next G9 that follows
    // ends the cycle with no error.
    QTest::newRow("two records, the last without a following G9")
        << kFirst + kSecond << QStringList{"G9A01", "G9A02"} << QStringList{"2", "1"} << "";
    QTest::newRow("heading before the first record")
        << "Pool text\n\n" + kFirst + kSecond << QStringList{"G9A01", "G9A02"}
        << QStringList{"2", "1"} << "";
    // The second record lacks C., so only the first is kept: G9A02 starts at 46, B. sits at 68,
    // and the search for C. starts at 70.
    QTest::newRow("broken second record stops the cycle")
        << kFirst + QStringLiteral("G9A02: Broken? 3\nA. a\nB. b\nD. d\n")
        << QStringList{"G9A01"} << QStringList{"2"}
        << "no choice marker C., searched from position 70";

    // Far beyond 32,767 characters: positions and counts must not wrap.
    QString longText;
    QStringList numbers;
    QStringList answers;
    // Records are appended until the text reaches 45,000 characters. Numbers run G9A00 to G9A99,
    // then G9B00 onwards, and answers cycle from 1 to 4.
    for (int i = 0; longText.size() < 45000; ++i) {
        const QString number = QStringLiteral("G9%1%2")
                                   .arg(QChar(QLatin1Char('A' + (i / 100) % 26)))
                                   .arg(i % 100, 2, 10, QLatin1Char('0'));
        const int answer = i % 4 + 1;
        longText += record(number, QStringLiteral("Which length suits antenna %1?").arg(i), answer,
                           {QStringLiteral("%1 m").arg(i), QStringLiteral("%1 cm").arg(i),
                            QStringLiteral("%1 mm").arg(i), QStringLiteral("%1 km").arg(i)});
        numbers << number;
        answers << QString::number(answer);
    }
    QTest::newRow("text longer than 40,000 characters") << longText << numbers << answers << "";
}

void TestPoolTextCutter::cycle()
{
    QFETCH(QString, text);
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, answers);
    QFETCH(QString, error);

    PoolTextCutter cutter;
    cutter.PoolText = text;
    QString message;
    const QList<Cut> cuts = cutAll(cutter, &message);
    QCOMPARE(message, error);
    QCOMPARE(cuts.size(), numbers.size());
    for (qsizetype i = 0; i < cuts.size(); ++i) {
        const QStringList &fields = cuts.at(i).fields;
        QCOMPARE(fields.size(), 7);
        QCOMPARE(fields.at(0), numbers.at(i));
        QCOMPARE(fields.at(2), answers.at(i));
        // Each Next G9 found exactly the record's own marker, at its true position.
        const auto at = text.indexOf(numbers.at(i));
        QCOMPARE(cuts.at(i).markPos, static_cast<std::int64_t>(at) + 1);
        // The question ends at its "?" and choice D at its line break in every record, including
        // the last one, which is closed by the end of the text.
        QVERIFY(fields.at(1).endsWith(QLatin1Char('?')));
        QVERIFY(fields.at(6).endsWith(QLatin1Char('\n')));
    }
    // For the long text, the last record sits past 40,000 and its choice D carries the last loop
    // index, so no record was dropped and no position wrapped.
    if (!cuts.isEmpty() && text.size() > 40000) {
        QVERIFY(cuts.last().markPos > 40000);
        QCOMPARE(cuts.last().fields.at(6), QStringLiteral(" %1 km\n").arg(cuts.size() - 1));
    }
}

// Texts of markers with next to nothing between them: slices of no characters, no overruns.
void TestPoolTextCutter::degenerateTexts_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("error");

    // Expected outcomes for the two files under the cases directory: the first gives no record and
    // the question error, the second gives two records.
    QTest::newRow("question mark before the question text")
        << "markers-only.txt" << 0 << "no \"?\" ending the question, searched from position 8";
    QTest::newRow("records with empty choices") << "empty-choices.txt" << 2 << "";
}

void TestPoolTextCutter::degenerateTexts()
{
    QFETCH(QString, file);
    QFETCH(int, records);
    QFETCH(QString, error);
    // CORVANE_TEST_DATA must expand to a string literal, since it is joined to "/cases/" inside
    // QStringLiteral.
    QFile in(QStringLiteral(CORVANE_TEST_DATA "/cases/") + file);
    QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(in.fileName()));
    PoolTextCutter cutter;
    // The file is read as UTF-8.
    cutter.PoolText = QString::fromUtf8(in.readAll());
    QString message;
    const QList<Cut> cuts = cutAll(cutter, &message);
    QCOMPARE(cuts.size(), records);
    QCOMPARE(message, error);
    for (const Cut &cut : cuts) {
        // In these texts the question is only the "?" and all four choices are empty.
        QCOMPARE(cut.fields.at(1), QStringLiteral("?"));
        QCOMPARE(cut.fields.mid(3), QStringList(4, QString()));
    }
}

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestPoolTextCutter)
#include "tst_pooltextcutter.moc"
