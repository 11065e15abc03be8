/*
 * Checks the answer rules without a window: JudgeClick and RightChoice on raw answer texts,
 * HighlightedChoices for Drill and quiz, and the placement of the four choices by AnswerLayoutFor.
 * Each check is data-driven: the _data slot fills a table and the slot of the same name runs once
 * per row, reading the row with QFETCH.
 */
#include "study/answerrules.h"

#include <QTest>

#include <algorithm>

using namespace corvane;

// Needed so that Verdict can serve as a QTest column type and be read with QFETCH.
Q_DECLARE_METATYPE(corvane::Verdict)

// What a click means, which choice Drill shows in blue and where the layouts put the choices,
// without a window.
class TestAnswerRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void judge_data();
    void judge();
    void colours_data();
    void colours();
    void layouts_data();
    void layouts();
};

void TestAnswerRules::judge_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("choice");
    QTest::addColumn<Verdict>("verdict");
    QTest::newRow("right") << "3" << 3 << Verdict::Right;
    QTest::newRow("wrong") << "3" << 1 << Verdict::Wrong;
    QTest::newRow("spaces around the number") << " 2 " << 2 << Verdict::Right;
    QTest::newRow("decimal point") << "2.0" << 2 << Verdict::Right;
    QTest::newRow("empty answer") << "" << 1 << Verdict::NothingToJudge;
    QTest::newRow("letter answer") << "B" << 2 << Verdict::NothingToJudge;
    // A numeric answer outside 1–4 still gives Wrong, not NothingToJudge, so a click is judged
    // whenever the answer is a number.
    QTest::newRow("answer out of range") << "7" << 4 << Verdict::Wrong;
}

void TestAnswerRules::judge()
{
    QFETCH(QString, answer);
    QFETCH(int, choice);
    QFETCH(Verdict, verdict);
    QCOMPARE(JudgeClick(answer, choice), verdict);
    // The exam and the log judge by the same rule as the click.
    QCOMPARE(RightChoice(answer) == choice, verdict == Verdict::Right);
}

void TestAnswerRules::colours_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("drill");
    QTest::addColumn<QString>("blue"); // choices in blue, "-" for none
    QTest::newRow("drill shows the right one") << "2" << true << "B";
    QTest::newRow("quiz shows none") << "2" << false << "-";
    QTest::newRow("drill, answer not a number") << "x" << true << "-";
    QTest::newRow("drill, answer beyond D") << "5" << true << "-";
    QTest::newRow("drill, empty answer") << "" << true << "-";
    QTest::newRow("quiz, empty answer") << "" << false << "-";
}

void TestAnswerRules::colours()
{
    QFETCH(QString, answer);
    QFETCH(bool, drill);
    QFETCH(QString, blue);
    // One flag per choice, A to D; the loop turns the set flags into letters, so "B" means only
    // the second flag is set.
    const std::array<bool, 4> highlighted = HighlightedChoices(answer, drill);
    QString shown;
    for (int i = 0; i < 4; ++i) {
        if (highlighted[static_cast<size_t>(i)])
            shown += QChar(u'A' + i);
    }
    if (shown.isEmpty())
        shown = QStringLiteral("-");
    QCOMPARE(shown, blue);
}

void TestAnswerRules::layouts_data()
{
    QTest::addColumn<double>("random");
    QTest::addColumn<QString>("letters"); // from the top
    QTest::newRow("r = 0") << 0.0 << "ABCD";
    QTest::newRow("r = 0.2") << 0.2 << "BCDA";
    QTest::newRow("r = 0.4") << 0.4 << "CDAB";
    QTest::newRow("r = 0.5") << 0.5 << "DABC";
    QTest::newRow("r = 0.7") << 0.7 << "BADC";
    QTest::newRow("r just below 1") << 0.9999 << "DCAB";
}

void TestAnswerRules::layouts()
{
    QFETCH(double, random);
    QFETCH(QString, letters);
    const std::array<int, 4> tops = AnswerLayoutTops(AnswerLayoutFor(random));
    QString order = QStringLiteral("ABCD");
    // Sorts the letters by their top coordinate, so "BCDA" means choice B sits in the highest row
    // and A in the lowest.
    std::sort(order.begin(), order.end(),
              [&tops](QChar a, QChar b) { return tops[a.unicode() - 'A'] < tops[b.unicode() - 'A']; });
    QCOMPARE(order, letters);
    // Four different rows, one under the other, starting at the first.
    std::array<int, 4> sorted = tops;
    std::sort(sorted.begin(), sorted.end());
    // With top t and spacing s, the sorted tops must be t, t+s, t+2s, t+3s.
    QCOMPARE(sorted[0], kFirstAnswerRowTop);
    for (size_t i = 1; i < 4; ++i)
        QCOMPARE(sorted[i] - sorted[i - 1], kAnswerRowSpacing);
}

QTEST_GUILESS_MAIN(TestAnswerRules)
#include "tst_answerrules.moc"
