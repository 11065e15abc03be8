/*
 * Tests DataControl over the pool table that PoolFixture builds. It covers the order of Validate
 * and Change events when the record changes, writing edited text back to the store, FindFirst
 * matching, AddNew, Update, Delete and Refresh, the navigation buttons, having no current record
 * or an empty table, and broken bindings. BoundForm wires one form the same way for every test. A
 * test fills the pool, opens the control, acts on it, and then checks what the boxes show. It
 * reads the stored rows back through reopen.
 */
#include "core/runtimeerror.h"
#include "data/datacontrol.h"
#include "platform/label.h"
#include "platform/textbox.h"
#include "support/poolfixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace corvane;
using corvane::test::PoolFixture;

namespace {

// A window with a data control on table pool, its number, question and answer bound to text
// boxes and the number also to a label, recording every event in the order it happens.
struct BoundForm
{
    // Source and bindings are set before open, so the first record fills every bound control as
    // soon as a test opens the control. The number is bound twice, to a text box and to a label,
    // to show that both are filled together.
    explicit BoundForm(std::shared_ptr<PoolStore> store)
    {
        data = new DataControl(QStringLiteral("Click Here To Browse"), &window);
        number = new TextBox(&window);
        question = new TextBox(&window, true);
        answer = new TextBox(&window);
        label = new Label(QString(), &window);
        data->setSource(std::move(store), PoolTable());
        data->bind(number, "GNumber");
        data->bind(label, "GNumber");
        data->bind(question, "Question");
        data->bind(answer, "answer");
        // Records the action code and the number still on screen. This proves that Validate fires
        // before any bound control is refilled. For MoveNext the code is 3.
        QObject::connect(data, &DataControl::Validate, [this](int &action, int &) {
            events << QStringLiteral("validate %1 (showing %2)").arg(action).arg(number->text());
        });
        // Reads the label and the answer inside the number's Change handler, which shows whether
        // they already hold the new record.
        QObject::connect(number, &TextBox::Change, [this] {
            events << QStringLiteral("number %1, label %2, answer %3")
                          .arg(number->text(), label->text(), answer->text());
        });
        QObject::connect(answer, &TextBox::Change, [this] { events << "answer " + answer->text(); });
    }

    QWidget window;
    DataControl *data;
    TextBox *number, *question, *answer;
    Label *label;
    // Each handler appends here as it fires, so the list keeps the real order of events.
    QStringList events;
};

} // namespace

class TestDataControl : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void recordChangeOrder();
    void unchangedTextRaisesNothing();
    void editedTextIsWrittenBackOnce();
    void findFirst_data();
    void findFirst();
    void addNewUpdateMoveLast();
    void deleteRefreshAndNoCurrentRecord();
    void navigationBarEnds();
    void emptyTable();
    void bindings_data();
    void bindings();
};

// The events from open are cleared, so only those from MoveNext are compared.
void TestDataControl::recordChangeOrder()
{
    PoolFixture pool;
    pool.question("G1A01", "1").question("G1A02", "2");
    BoundForm form(pool.store());
    form.data->open();
    form.events.clear();

    form.data->MoveNext();

    // Validate comes while the old record is still shown; the change events come after every
    // bound control holds the new record, label included.
    QCOMPARE(form.events, QStringList({"validate 3 (showing G1A01)",
                                       "number G1A02, label G1A02, answer 2", "answer 2"}));
}

// Both records have answer "3", so the answer box's text does not change and it raises no Change.
// The number does change, so it raises exactly one.
void TestDataControl::unchangedTextRaisesNothing()
{
    PoolFixture pool;
    pool.question("G1A01", "3").question("G1A02", "3");
    BoundForm form(pool.store());
    form.data->open();
    QSignalSpy answerChanges(form.answer, &TextBox::Change);
    QSignalSpy numberChanges(form.number, &TextBox::Change);

    form.data->MoveNext();

    QCOMPARE(numberChanges.count(), 1);
    QCOMPARE(answerChanges.count(), 0); // same answer: no Text4_Change for the second record
}

// The question box is multi-line, because of its second constructor argument. The edit is stored
// when the control moves away from the record. Reopening the store proves it reached the table, in
// column 1, the question.
void TestDataControl::editedTextIsWrittenBackOnce()
{
    PoolFixture pool;
    pool.question("G1A01").question("G1A02");
    BoundForm form(pool.store());
    form.data->open();

    form.question->setPlainText("edited question");
    form.data->MoveNext();
    form.data->MovePrevious();

    QCOMPARE(form.question->text(), QString("edited question"));
    const auto stored = pool.reopen()->record(PoolTable(), 1);
    QCOMPARE(stored->at(1), QString("edited question"));
    // Record 2 keeps the default question text that the fixture gave it, so the write went only to
    // the record that was edited.
    QCOMPARE(pool.reopen()->record(PoolTable(), 2)->at(1), QString("q of G1A02")); // untouched
}

// The fixture holds T1A01 twice, with answers "1" and "2", and one number containing a quote. A
// miss keeps the current record G1A01 and sets NoMatch. Matching ignores letter case. Quotes, "OR"
// and "%" are matched as plain characters, never as patterns.
void TestDataControl::findFirst_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("shown"); // the number on screen afterwards
    QTest::addColumn<bool>("noMatch");

    QTest::newRow("hit") << "G1A02" << "G1A02" << false;
    QTest::newRow("first of two equal") << "T1A01" << "T1A01" << false;
    QTest::newRow("miss keeps the record") << "E9A01" << "G1A01" << true;
    QTest::newRow("empty number finds nothing") << "" << "G1A01" << true;
    QTest::newRow("letter case ignored") << "g1a02" << "G1A02" << false;
    QTest::newRow("quote found exactly") << "G1'A3" << "G1'A3" << false;
    QTest::newRow("quote that no record has") << "G1A0'" << "G1A01" << true;
    QTest::newRow("injection attempt") << "x' OR '1'='1" << "G1A01" << true;
    QTest::newRow("percent is no wildcard") << "G1A%" << "G1A01" << true;
}

void TestDataControl::findFirst()
{
    QFETCH(QString, number);
    QFETCH(QString, shown);
    QFETCH(bool, noMatch);
    PoolFixture pool;
    pool.question("G1A01").question("G1A02").question("T1A01", "1").question("T1A01", "2").question("G1'A3");
    BoundForm form(pool.store());
    form.data->open();

    form.data->FindFirst("GNumber", number);

    QCOMPARE(form.data->NoMatch(), noMatch);
    QCOMPARE(form.number->text(), shown);
    QCOMPARE(form.label->text(), shown);
    // An answer of "1" proves that the first of the two equal numbers was chosen.
    if (number == "T1A01")
        QCOMPARE(form.answer->text(), QString("1"));
}

// AddNew, started from the second record, blanks every bound control. Update stores the new row
// and shows G1A02 again. MoveLast finds the new row at the end, and the table grows from three
// rows to four.
void TestDataControl::addNewUpdateMoveLast()
{
    PoolFixture pool;
    pool.question("G1A01").question("G1A02").question("G1A03");
    BoundForm form(pool.store());
    form.data->open();
    form.data->MoveNext();

    form.data->AddNew();
    QVERIFY(form.number->text().isEmpty());
    QVERIFY(form.label->text().isEmpty());
    QVERIFY(form.question->text().isEmpty());

    form.number->setText("G9Z99");
    form.question->setText("new question");
    form.data->Update();
    QCOMPARE(form.number->text(), QString("G1A02")); // the record current before AddNew
    form.data->MoveLast();
    QCOMPARE(form.number->text(), QString("G9Z99"));
    QCOMPARE(form.question->text(), QString("new question"));
    QCOMPARE(pool.reopen()->rowids(PoolTable()).size(), size_t(4));
}

// After Delete there is no current record and the boxes are empty. MoveNext then goes to the
// record that followed the deleted one. A move past the last record also leaves none. FindFirst
// from there sets NoMatch, and Refresh goes back to the first record.
void TestDataControl::deleteRefreshAndNoCurrentRecord()
{
    PoolFixture pool;
    pool.question("G1A01").question("G1A02").question("G1A03");
    BoundForm form(pool.store());
    form.data->open();
    form.data->MoveNext();

    form.data->Delete();
    QVERIFY(!form.data->hasCurrentRecord());
    QVERIFY(form.number->text().isEmpty()); // no current record shows empty
    QCOMPARE(pool.reopen()->rowids(PoolTable()).size(), size_t(2));
    form.data->MoveNext(); // the record after the deleted one
    QCOMPARE(form.number->text(), QString("G1A03"));

    // Past the last record there is none; reads are empty and later moves still work.
    form.data->MoveNext();
    QVERIFY(!form.data->hasCurrentRecord());
    QVERIFY(form.answer->text().isEmpty());
    form.data->FindFirst("GNumber", "nothing");
    QVERIFY(form.data->NoMatch());
    form.data->Refresh();
    QCOMPARE(form.number->text(), QString("G1A01"));
    form.data->MoveLast();
    QCOMPARE(form.number->text(), QString("G1A03"));
}

// Previous on the first record and Next on the last both stay where they are. Two MoveNext calls
// from G1A01 run past G1A02 to no record, and Previous from there shows the last record.
void TestDataControl::navigationBarEnds()
{
    PoolFixture pool;
    pool.question("G1A01").question("G1A02");
    BoundForm form(pool.store());
    form.data->open();

    form.data->previousButton()->click();
    QCOMPARE(form.number->text(), QString("G1A01"));
    form.data->lastButton()->click();
    form.data->nextButton()->click();
    QCOMPARE(form.number->text(), QString("G1A02"));
    form.data->firstButton()->click();
    QCOMPARE(form.number->text(), QString("G1A01"));

    // From no record at all the arrows bring the student back.
    form.data->MoveNext();
    form.data->MoveNext();
    QVERIFY(!form.data->hasCurrentRecord());
    form.data->previousButton()->click();
    QCOMPARE(form.number->text(), QString("G1A02"));
}

// With no rows at all, every move and find does nothing harmful: no record becomes current and the
// number stays empty.
void TestDataControl::emptyTable()
{
    PoolFixture pool;
    BoundForm form(pool.store());
    form.data->open();
    QVERIFY(!form.data->hasCurrentRecord());
    form.data->nextButton()->click();
    form.data->MoveLast();
    form.data->FindFirst("GNumber", "G1A01");
    QVERIFY(form.data->NoMatch());
    QVERIFY(form.number->text().isEmpty());
}

QTEST_MAIN(TestDataControl)
// Bindings that go wrong: a bound box destroyed while bound is left out of every later record
// change; a field the table lacks is refused when bound, not when the first record shows.
void TestDataControl::bindings_data()
{
    // Each row names one way a binding goes wrong. The bindings slot branches on this string.
    QTest::addColumn<QString>("binding");
    QTest::newRow("bound box destroyed while bound") << "destroyed";
    QTest::newRow("binding an unknown field") << "unknown field";
}

void TestDataControl::bindings()
{
    QFETCH(QString, binding);
    PoolFixture pool;
    pool.question("G1A01").question("G1A02");
    BoundForm form(pool.store());
    // The question box is deleted after open. Later moves must still fill the number and the
    // label.
    if (binding == QLatin1String("destroyed")) {
        form.data->open();
        delete form.question;
        form.data->MoveNext();
        QCOMPARE(form.number->text(), QString("G1A02"));
        QCOMPARE(form.label->text(), QString("G1A02"));
        form.answer->setText("3");
        // Record 2 has seven fields: number, question, four choices and answer. Only the answer
        // column takes the edited "3". The question column keeps the fixture's text because its
        // box is gone.
        form.data->MovePrevious(); // writes back what is left bound, and nothing else
        QCOMPARE(*pool.reopen()->record(PoolTable(), 2),
                 (QStringList{"G1A02", "q of G1A02", "A of G1A02", "B of G1A02", "C of G1A02",
                              "D of G1A02", "3"}));
    } else {
        TextBox box(&form.window);
        // "Answer " with a trailing space is not a field of the table. bind throws at once, and
        // open afterwards fills the other controls as usual while this box stays empty.
        QVERIFY_THROWS_EXCEPTION(RuntimeError, form.data->bind(&box, "Answer "));
        form.data->open(); // the refused binding left nothing behind
        QCOMPARE(form.number->text(), QString("G1A01"));
        QCOMPARE(box.text(), QString());
    }
}

#include "tst_datacontrol.moc"
