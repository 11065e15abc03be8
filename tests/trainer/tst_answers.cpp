/*
 * Tests answering on the trainer form. TrainerFixture builds a pool of question numbers with
 * stored answers, and start() opens frmMarro on the first record. Clicking one of four answer
 * labels compares the chosen choice number with the stored answer, and messages are collected in
 * t.dialogs. A right answer moves to the next record. A wrong answer stays and adds the number to
 * Combo2. Option2 (Drill) paints the right choice blue and Option1 (Quiz) paints none. The
 * remaining cases cover the end of the records, padded numbers, and the picture and table windows.
 */
#include "data/datacontrol.h"
#include "figures/frmpicture.h"
#include "figures/frmtable.h"
#include "platform/twips.h"
#include "support/trainerfixture.h"

#include <QComboBox>
#include <QPushButton>
#include <QToolButton>
#include <QRadioButton>
#include <QTest>

using namespace corvane;
using corvane::test::TrainerFixture;

namespace {
const QColor kBlue(0, 0, 255);
const QColor kBlack(0, 0, 0);

// The order is Label8 to Label11, so index choice - 1 belongs to choice 1 to 4, as drillColours
// relies on.
QList<QColor> labelColours(frmMarro &form)
{
    return {form.Label8->foreColor(), form.Label9->foreColor(), form.Label10->foreColor(),
            form.Label11->foreColor()};
}
} // namespace

class TestAnswers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void check_data();
    void check();
    void drillColours_data();
    void drillColours();
    void modeSwitchRecoloursAtOnce();
    void missesAreListedInOrder();
    void lastQuestionStays();
    void rightAnswerOnLastRecord();
    void rightAnswerHidesPictureOnly();
};

void TestAnswers::check_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("clickedRow"); // 0 = top row on screen
    QTest::addColumn<QString>("message"); // empty: nothing happens
    // Under layout 5 the top row shows choice B; the check goes by the choice, not the row.
    QTest::newRow("layout 1, right") << 1 << "1" << 0 << "    Correct";
    QTest::newRow("layout 1, wrong") << 1 << "2" << 0 << "    Sorry, try again.";
    QTest::newRow("layout 5, top row is B") << 5 << "2" << 0 << "    Correct";
    QTest::newRow("layout 5, second row is A") << 5 << "1" << 1 << "    Correct";
    QTest::newRow("layout 6, bottom row is B") << 6 << "2" << 3 << "    Correct";
    // The answer is read as a number, so "02" is choice B; 5 is outside A to D and never right.
    QTest::newRow("numeric 02 is B") << 1 << "02" << 1 << "    Correct";
    QTest::newRow("5 is never right") << 1 << "5" << 0 << "    Sorry, try again.";
    // An empty or non-numeric answer gives no message and records no miss.
    QTest::newRow("empty answer does nothing") << 1 << "" << 0 << "";
    QTest::newRow("letter answer does nothing") << 1 << "x" << 2 << "";
}

void TestAnswers::check()
{
    QFETCH(int, layout);
    QFETCH(QString, answer);
    QFETCH(int, clickedRow);
    QFETCH(QString, message);
    TrainerFixture t(layout);
    t.pool.question("G1A01", answer).question("G1A02");
    frmMarro &form = t.start();
    form.show();

    // Click the label that stands in the chosen row, as the student does.
    Label *labels[] = {form.Label8, form.Label9, form.Label10, form.Label11};
    // Rows stand 600 twips apart from a top of 2520, so row 3 is at 4320. The label found there
    // depends on the layout, which is how layout 6 puts B in the bottom row.
    const int rowTop = 2520 + 600 * clickedRow;
    Label *clicked = *std::find_if(std::begin(labels), std::end(labels),
                                   [&](Label *label) { return TwipsGeometry(label).top() == rowTop; });
    QTest::mouseClick(clicked, Qt::LeftButton);

    QCOMPARE(t.dialogs.messages, message.isEmpty() ? QStringList() : QStringList{message});
    // A right answer moves on and records no miss. A wrong one stays with one miss, and a silent
    // click stays with none.
    if (message == "    Correct") {
        QCOMPARE(form.Text1->text(), QString("G1A02"));
        QCOMPARE(form.Combo2->count(), 0);
    } else {
        QCOMPARE(form.Text1->text(), QString("G1A01"));
        QCOMPARE(form.Combo2->count(), message.isEmpty() ? 0 : 1);
    }
}

void TestAnswers::drillColours_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("blue"); // choice in blue, 0 for none
    QTest::newRow("3 marks C") << "3" << 3;
    QTest::newRow("02 marks B") << "02" << 2;
    QTest::newRow("5 marks none") << "5" << 0;
    QTest::newRow("not a number marks none") << "x" << 0;
}

void TestAnswers::drillColours()
{
    QFETCH(QString, answer);
    QFETCH(int, blue);
    TrainerFixture t;
    t.pool.question("G1A01", answer);
    frmMarro &form = t.start();
    // Colours are read right after the switch to Drill, with no move between.
    form.Option2->click();
    for (int choice = 1; choice <= 4; ++choice)
        QCOMPARE(labelColours(form).at(choice - 1), choice == blue ? kBlue : kBlack);
}

void TestAnswers::modeSwitchRecoloursAtOnce()
{
    TrainerFixture t;
    // Two records share answer 4, and the third has an empty answer to show that nothing is
    // marked.
    t.pool.question("G1A01", "4").question("G1A02", "4").question("G1A03", "");
    frmMarro &form = t.start();
    QCOMPARE(labelColours(form), QList<QColor>({kBlack, kBlack, kBlack, kBlack}));
    form.Option2->click();
    QCOMPARE(labelColours(form), QList<QColor>({kBlack, kBlack, kBlack, kBlue}));
    // The same answer on the next record raises no change, and the colours stay right.
    form.Data1->MoveNext();
    QCOMPARE(labelColours(form), QList<QColor>({kBlack, kBlack, kBlack, kBlue}));
    // An empty answer marks no choice: all black, in Drill and after the switch to Quiz.
    form.Data1->MoveNext();
    QCOMPARE(labelColours(form), QList<QColor>({kBlack, kBlack, kBlack, kBlack}));
    form.Option1->click();
    QCOMPARE(labelColours(form), QList<QColor>({kBlack, kBlack, kBlack, kBlack}));
    // Back on a record with answer 4, the switch to Drill and then Quiz must leave nothing blue.
    form.Data1->MovePrevious();
    form.Option2->click();
    form.Option1->click();
    QCOMPARE(labelColours(form), QList<QColor>({kBlack, kBlack, kBlack, kBlack}));
}

void TestAnswers::missesAreListedInOrder()
{
    TrainerFixture t;
    // The padded number is listed trimmed. Two misses on G1A01 stay as two entries in click order,
    // followed by the miss on G1A02.
    t.pool.question("  G1A01 ", "1").question("G1A02", "1");
    frmMarro &form = t.start();
    form.Label9_Click();
    form.Label10_Click();
    form.Label8_Click(); // right: on to G1A02
    form.Label11_Click();
    QStringList missed;
    for (int i = 0; i < form.Combo2->count(); ++i)
        missed << form.Combo2->itemText(i);
    QCOMPARE(missed, QStringList({"G1A01", "G1A01", "G1A02"}));
    // The current text reads "Missed" while the items hold only numbers.
    QCOMPARE(form.Combo2->currentText(), QString("Missed"));
}

void TestAnswers::lastQuestionStays()
{
    TrainerFixture t;
    // The record after G9D11 starts with T; right answers on G9D11 report Correct but do not move
    // onto it.
    t.pool.question("G9D10", "1").question("G9D11", "2").question("T1A01");
    frmMarro &form = t.start();
    form.Data1->MoveNext();
    form.Label9_Click();
    form.Label9_Click();
    QCOMPARE(t.dialogs.messages, QStringList({"    Correct", "    Correct"}));
    QCOMPARE(form.Text1->text(), QString("G9D11"));
}

void TestAnswers::rightAnswerOnLastRecord()
{
    TrainerFixture t;
    t.pool.question("G1A01", "1");
    frmMarro &form = t.start();
    // A right answer on the only record moves past the end, and a later click there gives no
    // second message.
    form.Label8_Click();
    // Past the end: nothing current, empty fields, clicks do nothing, the arrows come back.
    QVERIFY(!form.Data1->hasCurrentRecord());
    QCOMPARE(form.Label13->text(), QString());
    form.Label8_Click();
    QCOMPARE(t.dialogs.messages, QStringList({"    Correct"}));
    // The navigator's back arrow returns to the last record.
    form.Data1->previousButton()->click();
    QCOMPARE(form.Text1->text(), QString("G1A01"));
}

void TestAnswers::rightAnswerHidesPictureOnly()
{
    TrainerFixture t;
    t.pool.question("T7A07", "1").question("T7A08", "1").question("G1A01", "1");
    t.pool.copySample("N7-2.bmp");
    t.pool.copySample("N7-3.bmp");
    frmMarro &form = t.start();
    form.Command11_Click();
    QVERIFY(form.Picture().isVisible());
    // The table is shown by hand only to check that a right answer leaves it alone.
    form.Table().show();
    // A wrong answer moves nothing and hides nothing.
    form.Label9_Click();
    QVERIFY(form.Picture().isVisible());
    // Only a right answer moves to T7A08 and hides the picture; the button that opens it stays
    // visible.
    form.Label8_Click();
    QCOMPARE(form.Text1->text(), QString("T7A08"));
    QVERIFY(form.Picture().isHidden());
    QVERIFY(form.Table().isVisible()); // the table window is not touched
    QVERIFY(!form.Command11->isHidden());
}

QTEST_MAIN(TestAnswers)
#include "tst_answers.moc"
