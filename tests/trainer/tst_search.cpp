/*
 * Tests how the trainer window moves to another question: choosing a topic in Combo1, the search
 * prompt opened by Command6 or by clicking Label12, and what typing or wheel events over the combo
 * must not do. Each test fills a fixture pool, starts the form and queues any prompt answer in
 * t.dialogs before acting. It then compares the number in Text1 and the messages the trainer
 * showed with what the row expects.
 */
#include "data/datacontrol.h"
#include "support/trainerfixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <QApplication>

using namespace corvane;
using corvane::test::TrainerFixture;

namespace {
// Both texts are compared exactly against t.dialogs.messages, so any change to the trainer's
// wording breaks these rows.
const QString kNoRecord = "No record matches that serial number";
const QString kUnexpected = "Unexpected Case in Group Selection. Please call the Engineer.";
} // namespace

class TestSearch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void topicJump_data();
    void topicJump();
    void typingRunsNothing();
    void search_data();
    void search();
    void clickOnNumberSearches();
};

void TestSearch::topicJump_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("shown"); // the number on screen afterwards
    QTest::addColumn<QString>("message");
    // Only G6A01, N6A01, T1A01, A7A01 and the current number are in the pool. A jump succeeds only
    // when the topic's first question for the current number's pool letter is among them.
    QTest::newRow("G5B03 to G6A01") << "G5B03" << "Circuit Components" << "G6A01" << "";
    QTest::newRow("N2A04 to N6A01") << "N2A04" << "Circuit Components" << "N6A01" << "";
    QTest::newRow("T1A02 to T1A01") << "T1A02" << "Commission's Rules" << "T1A01" << "";
    QTest::newRow("A pool by its letter") << "A2A01" << "Practical Circuits" << "A7A01" << "";
    // A leading space, an unknown pool letter or a missing target question leaves the number as it
    // was and shows kNoRecord. RF Safety in pool E and a topic not in the list show kUnexpected
    // instead.
    QTest::newRow("leading space") << " G5B04" << "Circuit Components" << " G5B04" << kNoRecord;
    QTest::newRow("unknown pool letter") << "X5B03" << "Circuit Components" << "X5B03" << kNoRecord;
    QTest::newRow("pool lacks the target") << "E5A01" << "Antennas And Feed Lines" << "E5A01" << kNoRecord;
    QTest::newRow("RF Safety in pool E") << "E5A01" << "RF Safety" << "E5A01" << kUnexpected;
    QTest::newRow("typed topic") << "G5B03" << "Contesting" << "G5B03" << kUnexpected;
}

void TestSearch::topicJump()
{
    QFETCH(QString, current);
    QFETCH(QString, topic);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    TrainerFixture t;
    for (const QString number : {"G6A01", "N6A01", "T1A01", "A7A01"})
        t.pool.question(number);
    t.pool.question(current);
    frmMarro &form = t.start();
    // Moves to the row's current number first, and the next line confirms the move.
    form.Command7_NewItem(current);
    QCOMPARE(form.Text1->text(), current);

    // Puts the topic text into the combo and calls the click handler directly, as a choice from
    // the list would.
    form.Combo1->setEditText(topic);
    form.Combo1_Click();

    QCOMPARE(form.Text1->text(), shown);
    QCOMPARE(t.dialogs.messages, message.isEmpty() ? QStringList() : QStringList{message});
    // The topic is checked only on success, where it must be the chosen one.
    if (message.isEmpty())
        QCOMPARE(form.Combo1->currentText(), topic); // the new question's topic is the chosen one
}

// Typing a topic and pressing Return, or turning the wheel over the combo, must not jump; only
// activation does.
void TestSearch::typingRunsNothing()
{
    TrainerFixture t;
    t.pool.question("G5B03").question("G6A01");
    frmMarro &form = t.start();
    form.show();
    form.Combo1->lineEdit()->setFocus();
    form.Combo1->lineEdit()->selectAll();
    QTest::keyClicks(form.Combo1->lineEdit(), "Circuit Components");
    QTest::keyClick(form.Combo1->lineEdit(), Qt::Key_Return);
    QCOMPARE(form.Text1->text(), QString("G5B03"));
    QVERIFY(t.dialogs.messages.isEmpty());

    // A wheel step over the list is no choice: nothing jumps, the topic shown stays.
    const QString shownTopic = form.Combo1->currentText();
    // Each step is one wheel notch of 120 units, up or down.
    for (int step : {-120, 120, -120}) {
        QWheelEvent wheel(QPointF(5, 5), form.Combo1->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, step),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(form.Combo1, &wheel);
    }
    QCOMPARE(form.Text1->text(), QString("G5B03"));
    QCOMPARE(form.Combo1->currentText(), shownTopic);

    // Choosing from the list does jump.
    form.Combo1->setCurrentIndex(5);
    // setCurrentIndex on its own does not emit activated, so the signal a user's choice would send
    // is emitted by hand.
    Q_EMIT form.Combo1->activated(5);
    QCOMPARE(form.Text1->text(), QString("G6A01"));
}

void TestSearch::search_data()
{
    // An empty answer is how the scripted dialog plays Cancel.
    QTest::addColumn<QString>("typed"); // empty: Cancel
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("message");
    QTest::newRow("Cancel") << "" << "G1A01" << "";
    QTest::newRow("only spaces") << "   " << "G1A01" << "";
    QTest::newRow("trimmed") << " G1A03 " << "G1A03" << "";
    QTest::newRow("lower case") << "g1a03" << "G1A03" << "";
    // A number containing a quote is still found as typed. Quote-laden text that matches no row
    // shows kNoRecord and leaves the pool unchanged.
    QTest::newRow("quote character") << "G1'03" << "G1'03" << "";
    QTest::newRow("quote nobody has") << "G1A0'" << "G1A01" << kNoRecord;
    QTest::newRow("query text") << "' OR ''='" << "G1A01" << kNoRecord;
    QTest::newRow("miss") << "E9Z99" << "G1A01" << kNoRecord;
}

void TestSearch::search()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    TrainerFixture t;
    t.pool.question("G1A01").question("G1A02").question("G1A03").question("G1'03");
    frmMarro &form = t.start();
    // The answer is queued before the click, because the prompt is read during the click.
    t.dialogs.inputAnswers.enqueue(typed);
    form.Command6->click();
    QCOMPARE(t.dialogs.inputPrompts, QStringList({"Enter Question Number To Search For"}));
    QCOMPARE(form.Text1->text(), shown);
    QCOMPARE(t.dialogs.messages, message.isEmpty() ? QStringList() : QStringList{message});
    // The pool must still hold exactly the four rows inserted above, whatever was typed.
    QCOMPARE(t.pool.reopen()->rowids(PoolTable()).size(), size_t(4)); // nothing the student types changes the pool
}

void TestSearch::clickOnNumberSearches()
{
    // The number looks like a field: a student clicks it and types a number, which must look
    // the question up, never answer the shown one.
    TrainerFixture t;
    // Both questions get fixture answers, so any click taken as an answer would show up in Combo2.
    t.pool.question("G1A01", "1").question("G1A02", "2");
    frmMarro &form = t.start();
    form.show();
    t.dialogs.inputAnswers.enqueue("G1A02");
    // A mouse click on the number label must open the same search prompt as Command6.
    QTest::mouseClick(form.Label12, Qt::LeftButton);
    QCOMPARE(t.dialogs.inputPrompts, QStringList({"Enter Question Number To Search For"}));
    QCOMPARE(form.Text1->text(), QStringLiteral("G1A02"));
    QCOMPARE(form.Combo2->count(), 0); // nothing answered, nothing missed
    QCOMPARE(t.dialogs.messages, QStringList());
}

QTEST_MAIN(TestSearch)
#include "tst_search.moc"
