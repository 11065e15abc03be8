#include "data/datacontrol.h"
#include "platform/twips.h"
#include "support/trainerfixture.h"
#include "study/answerrules.h"

#include <QComboBox>
#include <QPushButton>
#include <QToolButton>

#include "figures/frmpicture.h"
#include <QTest>

using namespace corvane;
using corvane::test::TrainerFixture;

class TestPresentation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void overlayFollowsLayout_data();
    void overlayFollowsLayout();
    void topicSync_data();
    void topicSync();
    void hintLookup();
    void blankNewRecordStopsEarly();
    void clickQueuedDuringRecordChange();
};

void TestPresentation::overlayFollowsLayout_data()
{
    QTest::addColumn<int>("layout");
    for (int layout = 1; layout <= 6; ++layout)
        QTest::newRow(qPrintable(QString("layout %1").arg(layout))) << layout;
}

void TestPresentation::overlayFollowsLayout()
{
    QFETCH(int, layout);
    TrainerFixture t(layout);
    t.pool.question("G1A01");
    frmMarro &form = t.start();
    const std::pair<Label *, TextBox *> overlays[] = {
        {form.Label13, form.Text3}, {form.Label12, form.Text1}, {form.Label8, form.Text5},
        {form.Label9, form.Text6},  {form.Label10, form.Text7}, {form.Label11, form.Text8}};
    for (const auto &[label, box] : overlays)
        QCOMPARE(TwipsGeometry(label), TwipsGeometry(box));
    // The row marked "A" shows whichever choice the layout puts at the top.
    const std::array<int, 4> tops = AnswerLayoutTops(layout);
    const QString shownAtTop = form.Label8->text();
    QCOMPARE(TwipsGeometry(form.Label8).top(), tops[0]);
    QCOMPARE(shownAtTop, QString("A of G1A01"));
}

void TestPresentation::topicSync_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("topic"); // the topic list afterwards; it starts at "Practical Circuits"
    QTest::newRow("G1A01") << "G1A01" << "Commission's Rules";
    QTest::newRow("leading space trimmed") << " G1A01" << "Commission's Rules";
    QTest::newRow("trailing spaces trimmed") << "E6B05  " << "Circuit Components";
    QTest::newRow("G0 is RF Safety") << "G0A01" << "RF Safety";
    QTest::newRow("T0 is RF Safety") << "T0A02" << "RF Safety";
    QTest::newRow("lower case unchanged") << "g1a01" << "Practical Circuits";
    QTest::newRow("A0 unchanged") << "A0A01" << "Practical Circuits";
    QTest::newRow("E0 unchanged") << "E0A01" << "Practical Circuits";
    QTest::newRow("N0 unchanged") << "N0A01" << "Practical Circuits";
    QTest::newRow("one character unchanged") << "G" << "Practical Circuits";
    QTest::newRow("only spaces unchanged") << "   " << "Practical Circuits";
}

void TestPresentation::topicSync()
{
    QFETCH(QString, number);
    QFETCH(QString, topic);
    TrainerFixture t;
    t.pool.question("G7A01").question(number);
    frmMarro &form = t.start();
    QCOMPARE(form.Combo1->currentText(), QString("Practical Circuits"));
    form.Data1->MoveNext();
    QCOMPARE(form.Combo1->currentText(), topic);
}

void TestPresentation::hintLookup()
{
    TrainerFixture t;
    t.pool.question("G1A01").question(" G1A01").question("G1A02").question("G1A03");
    t.pool.hint("G1A01", "hint of G1A01").hint("G1A03", "hint of G1A03");
    frmMarro &form = t.start();
    QCOMPARE(form.Text10->text(), QString("hint of G1A01"));
    QVERIFY(!form.Text10->isReadOnly());

    // The hint criteria keeps the leading space, so the hint stored under G1A01 is not found;
    // a question without a hint shows an empty, read-only box, not the last hint.
    form.Data1->MoveNext();
    QCOMPARE(form.Text10->text(), QString());
    QVERIFY(form.Text10->isReadOnly());
    form.Data1->MoveNext();
    QCOMPARE(form.Text10->text(), QString());
    form.Data1->MoveNext();
    QCOMPARE(form.Text10->text(), QString("hint of G1A03"));
    QCOMPARE(form.Text11->text(), QString("G1A03"));
    QVERIFY(!form.Text10->isReadOnly());
}

void TestPresentation::blankNewRecordStopsEarly()
{
    TrainerFixture t;
    t.pool.question("G1A01").hint("G1A01", "hint of G1A01");
    frmMarro &form = t.start();
    form.Data1->AddNew();
    // Labels re-laid and nothing else: the hint cursor stays where it was.
    QCOMPARE(form.Label12->text(), QString());
    QCOMPARE(form.Text11->text(), QString("G1A01"));
    QCOMPARE(form.Combo1->currentText(), QString("Commission's Rules"));
}

void TestPresentation::clickQueuedDuringRecordChange()
{
    // A click on "next" waits in the queue while a record change runs; the change lets it in
    // and a nested change to the following question runs first. The figure state left behind
    // must belong to the question on screen.
    TrainerFixture t;
    t.pool.question("G1A01").question("T6A04").question("G1A02");
    t.pool.copySample("N6-2.bmp");
    frmMarro &form = t.start();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // Queue a press of the next arrow; the move below runs Text1_Change, whose DoEvents lets it in.
    QMetaObject::invokeMethod(form.Data1->nextButton(), "click", Qt::QueuedConnection);
    form.Data1->MoveNext(); // to T6A04, which has a figure

    QCOMPARE(form.Text1->text(), QString("G1A02"));
    QVERIFY(form.Command11->isHidden()); // G1A02 has no figure
    QVERIFY(form.Picture().isHidden());
}

QTEST_MAIN(TestPresentation)
#include "tst_presentation.moc"
