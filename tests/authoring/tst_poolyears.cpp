// The years of a pool as its release document's title gives them, for the import's words.

#include "authoring/officialpool.h"

#include <QTest>

using namespace corvane;

// Checks PoolYears, which takes the years from the pool's title line and writes them as
// "first-last", and gives an empty string when it finds no years.
class TestPoolYears : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void years_data();
    void years();
};

// The same syllabus is appended to every row, so the parser always has a syllabus line for
// PoolYears to search upward from, except in the last row.
void TestPoolYears::years_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("years");
    const QString syllabus = QStringLiteral("FCC Element 4 Question Pool Syllabus\nSUBELEMENT E1 - RULES\n"
                                            "E1A01 (D)\nWhy?\nA. a\nB. b\nC. c\nD. d\n");
    QTest::newRow("the title above the syllabus line")
        << "2024-2028 Extra Class\n" + syllabus << "2024-2028";
    // The CRLF breaks and the blank line are passed over, and the en dash with spaces around it
    // becomes the plain "2026-2030".
    QTest::newRow("an en dash, spaces, CRLF, a blank line")
        << "Errata\r\n2026 \u2013 2030 Technician Class\r\n\r\n" + syllabus << "2026-2030";
    // The line just above the syllabus is "Technician Class" with no years, so the result is empty
    // even though years appear three lines higher.
    QTest::newRow("the errata's years further up are not the title")
        << "2022-2026 Technician Class Pool Errata\nchanges\nmore changes\nTechnician Class\n" + syllabus << "";
    // A range whose first year is later than its second is rejected and gives an empty result.
    QTest::newRow("years the wrong way round") << "2028-2024 Extra Class\n" + syllabus << "";
    QTest::newRow("no syllabus line: the text layout") << QStringLiteral("2024-2028 Extra Class\nE1A01 (D)\n") << "";
}

void TestPoolYears::years()
{
    QFETCH(QString, text);
    QFETCH(QString, years);
    const OfficialPool pool = ParseOfficialPool(text);
    // PoolYears is given the syllabus line that ParseOfficialPool found, so the parse has to run
    // first.
    QCOMPARE(PoolYears(text, pool.syllabusLine), years);
}

QTEST_MAIN(TestPoolYears)
#include "tst_poolyears.moc"
