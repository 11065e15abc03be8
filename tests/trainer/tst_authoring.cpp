/*
 * Drives the trainer window frmMarro through its authoring buttons, then reopens the pool the
 * TrainerFixture built to check which rows were written. Command1 starts a new record and Command2
 * stores it; the tests expect these two to be enabled one at a time. Command3 cuts the next record
 * out of PoolCutter.PoolText into the fields, and Command4 accepts it into the pool. Every test
 * adds its questions before start(), and reads rows back in stored order through a fresh reopen().
 */
#include "data/datacontrol.h"
#include "support/trainerfixture.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using corvane::test::TrainerFixture;

class TestAuthoring : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newUpdateDelete();
    void newMovesBackAndForthFirst();
    void transferAndSecondNewDoNothing();
    void nextAndAccept();
    void acceptRefusesRecordRunningIntoTheNext();
    void acceptKeepsLineBreaks();
    void acceptFailureLeavesRecordPending();
};

// New puts Data1 into adding with a blank question label; Update then stores the typed fields and
// leaves the cursor on the record just added.
void TestAuthoring::newUpdateDelete()
{
    TrainerFixture t;
    t.pool.question("G1A01").question("G1A02").question("G1A03");
    frmMarro &form = t.start();
    QVERIFY(form.Command1->isEnabled());
    QVERIFY(!form.Command2->isEnabled());

    form.Command1_Click();
    QVERIFY(!form.Command1->isEnabled());
    QVERIFY(form.Command2->isEnabled());
    QVERIFY(form.Data1->isAdding());
    QCOMPARE(form.Label13->text(), QString());

    form.Text1->setText("G1A04");
    form.Text3->setText("new question");
    form.Text4->setText("2");
    form.Command2_Click();
    QVERIFY(form.Command1->isEnabled());
    QVERIFY(!form.Command2->isEnabled());
    QCOMPARE(form.Text1->text(), QString("G1A04")); // on the last record: the new one
    QCOMPARE(form.Label13->text(), QString("new question"));

    // After selecting G1A02, Command5 removes that row without any dialog, but the shown record
    // stays G1A04, so the reopened pool is the only place the removal is visible.
    form.Command7_NewItem("G1A02");
    form.Command5_Click(); // no question asked
    QVERIFY(t.dialogs.messages.isEmpty());
    QCOMPARE(form.Text1->text(), QString("G1A04"));
    QVERIFY(form.Command1->isEnabled()); // Delete leaves the states alone
    auto stored = t.pool.reopen();
    QStringList numbers;
    for (auto rowid : stored->rowids(PoolTable()))
        numbers << stored->record(PoolTable(), rowid)->at(0);
    QCOMPARE(numbers, QStringList({"G1A01", "G1A03", "G1A04"}));
}

void TestAuthoring::newMovesBackAndForthFirst()
{
    TrainerFixture t;
    t.pool.question("G1A01").question("G1A02").question("G1A03");
    frmMarro &form = t.start();
    form.Command7_NewItem("G1A02");
    QStringList seen;
    // Every Change of Text1 is logged, so the list shows each record the cursor passes through.
    connect(form.Text1, &TextBox::Change, this, [&] { seen << form.Text1->text(); });
    form.Command1_Click();
    // New first walks the cursor through all three stored records, then clears Text1 for the blank
    // record, which makes four changes.
    QCOMPARE(seen, QStringList({"G1A01", "G1A02", "G1A03", ""}));
}

void TestAuthoring::transferAndSecondNewDoNothing()
{
    TrainerFixture t;
    t.pool.question("G1A01").question("G1A02");
    frmMarro &form = t.start();
    // Neither click moves the cursor or changes which buttons are enabled, and the pool keeps its
    // two rows.
    form.Command9_Click();
    form.Command10_Click();
    QCOMPARE(form.Text1->text(), QString("G1A01"));
    QVERIFY(form.Command1->isEnabled());
    QVERIFY(!form.Command2->isEnabled());
    QCOMPARE(t.pool.reopen()->rowids(PoolTable()).size(), size_t(2));
}

void TestAuthoring::nextAndAccept()
{
    TrainerFixture t;
    t.pool.question("G1A01");
    frmMarro &form = t.start();
    // The closing "G9" marks where the last record's choice D ends; the heading line comes before
    // the first record and is passed over.
    form.PoolCutter.PoolText = "heading\nG9A01: Why? 3\nA. one\nB. two\nC. three\nD. four\nG9A02: How? 1\nA. a\nB. b\nC. c\nD. d\nG9";

    form.Command3_Click();
    QVERIFY(form.Text2->text().startsWith("G9A01: Why?"));
    QCOMPARE(form.Text9->text(), QString("0"));
    form.Command4_Click();
    form.Command3_Click();
    QVERIFY(form.Text2->text().startsWith("G9A02"));
    form.Command4_Click();

    auto stored = t.pool.reopen();
    const auto rows = stored->rowids(PoolTable());
    QCOMPARE(rows.size(), size_t(3));
    // The number and the question come from the first line, and the trailing digit 3 becomes the
    // last field; each choice keeps the space after its marker and its own line break.
    QCOMPARE(*stored->record(PoolTable(), rows[1]),
             QStringList({"G9A01", "Why?", " one\n", " two\n", " three\n", " four\n", "3"}));
    QCOMPARE(stored->record(PoolTable(), rows[2])->at(0), QString("G9A02"));
    QVERIFY(form.Command1->isEnabled());
    QCOMPARE(form.Text1->text(), QString("G9A02")); // the cursor stands on the last record
}

void TestAuthoring::acceptFailureLeavesRecordPending()
{
    TrainerFixture t;
    t.pool.question("G1A01");
    frmMarro &form = t.start();
    // The last record has no "G9" after it: choice D cannot be cut in the window.
    form.PoolCutter.PoolText = "G9A01: Why? 3\nA. one\nB. two\nC. three\nD. four\n";
    form.Command3_Click();
    // Without a following "G9", Accept stores nothing and shows nothing: the record stays in
    // adding, with C cut and D empty.
    form.Command4_Click();
    QVERIFY(t.dialogs.messages.isEmpty()); // silent
    QVERIFY(!form.Command1->isEnabled());
    QVERIFY(form.Command2->isEnabled());
    QCOMPARE(form.Text1->text(), QString("G9A01"));
    QCOMPARE(form.Text7->text(), QString(" three\n"));
    QVERIFY(form.Text8->text().isEmpty());
    const QString shown = form.Text9->text();
    form.Command4_Click(); // Accept while Adding does nothing, not even Text9
    QCOMPARE(form.Text9->text(), shown);
    form.Command2_Click(); // the maker stores it with Update
    QCOMPARE(t.pool.reopen()->rowids(PoolTable()).size(), size_t(2));
}

// A record missing a choice marker would take the next record's: Accept refuses it with a box,
// the pending record is dropped, and the next record imports normally afterwards.
void TestAuthoring::acceptRefusesRecordRunningIntoTheNext()
{
    TrainerFixture t;
    t.pool.question("G1A01");
    frmMarro &form = t.start();
    // G9A01 has no "B." line, so cutting its choices would run into G9A02's lines.
    form.PoolCutter.PoolText = "G9A01: Why? 3\nA. one\nC. three\nD. four\nG9A02: How? 1\nA. a\nB. b\nC. c\nD. d\nG9";
    form.Command3_Click();
    form.Command4_Click();
    QCOMPARE(t.dialogs.messages.size(), 1);
    QVERIFY2(t.dialogs.messages.first().contains("G9A01") && t.dialogs.messages.first().contains("choice marker B."),
             qPrintable(t.dialogs.messages.first()));
    QVERIFY(form.Command1->isEnabled());
    QVERIFY(!form.Command2->isEnabled());
    // After the refusal the cursor returns to the first stored record, and the next Command3
    // continues with G9A02.
    QCOMPARE(form.Text1->text(), QString("G1A01"));
    QCOMPARE(t.pool.reopen()->rowids(PoolTable()).size(), size_t(1));
    form.Command3_Click();
    QVERIFY(form.Text2->text().startsWith("G9A02"));
    form.Command4_Click();
    QCOMPARE(t.pool.reopen()->rowids(PoolTable()).size(), size_t(2));
}

// The window stores the fields of a pool text exactly as the maker's tool does, line breaks
// included: CR LF and a lone CR stay as they are.
void TestAuthoring::acceptKeepsLineBreaks()
{
    TrainerFixture t;
    t.pool.question("G1A01");
    frmMarro &form = t.start();
    // Both a CR LF pair and a lone CR after "two" appear, so the stored fields show that neither
    // kind of break is rewritten.
    form.PoolCutter.PoolText = "G9A01: Why\r\nso? 3\r\nA. one\r\nB. two\rC. three\r\nD. four\r\nG9A02";
    form.Command3_Click();
    form.Command4_Click();
    auto stored = t.pool.reopen();
    const auto rows = stored->rowids(PoolTable());
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(*stored->record(PoolTable(), rows[1]),
             QStringList({"G9A01", "Why\r\nso?", " one\r\n", " two\r", " three\r\n", " four\r\n", "3"}));
}

// QTEST_MAIN supplies a main that runs each private slot as a test.
QTEST_MAIN(TestAuthoring)
#include "tst_authoring.moc"
