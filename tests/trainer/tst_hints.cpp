/*
 * Tests for the trainer window's hint button (Command8) and hint box (Text10). They check which of
 * the two are shown as the student clicks, moves between records and toggles mnuHelpHint. They
 * also check that text typed into the box is written to the hints table on a move and on exit, and
 * what happens on exit when another connection holds the pool locked. Each test builds a fresh
 * TrainerFixture pool, starts the form and reads stored hints back through a reopened store.
 */
#include "data/datacontrol.h"
#include "pool/sqlite.h"
#include "study/keptfile.h"
#include "support/trainerfixture.h"

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace corvane;
using corvane::test::TrainerFixture;

namespace {
QString storedHint(const TrainerFixture &t, const QString &number)
{
    auto store = t.pool.reopen();
    const auto rows = store->find(HintField::GN, number);
    return rows.empty() ? QStringLiteral("<none>") : Field(*store->record(HintsTable(), rows.front()), HintField::Hints);
}
} // namespace

class TestHints : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void states();
    void rightAnswerClosesTheBox();
    void typedHintSurvivesMoves_data();
    void typedHintSurvivesMoves();
    void typedHintSurvivesExit_data();
    void typedHintSurvivesExit();
};

// Walks the visibility states: the button shows at start, a click opens the box, a second click
// leaves it open, and a record move closes it.
void TestHints::states()
{
    TrainerFixture t;
    t.pool.question("G1A01").question("G1A02").hint("G1A01", "h1").hint("G1A02", "h2");
    frmMarro &form = t.start();
    QVERIFY(!form.Command8->isHidden());
    QVERIFY(form.Text10->isHidden());

    form.Command8->click();
    QVERIFY(!form.Text10->isHidden());
    form.Command8->click(); // again: nothing changes
    QVERIFY(!form.Text10->isHidden());
    form.Data1->nextButton()->click(); // the move closes the box
    QVERIFY(form.Text10->isHidden());
    // The box is hidden after the move, but its text already holds the new record's hint, "h2".
    QCOMPARE(form.Text10->text(), QString("h2"));

    form.Command8->click();
    form.mnuHelpHint->trigger(); // off while open hides both
    QVERIFY(!form.mnuHelpHint->isChecked());
    QVERIFY(form.Command8->isHidden());
    QVERIFY(form.Text10->isHidden());
    // While hints are switched off, a record move must not bring the button back.
    form.Data1->previousButton()->click();
    QVERIFY(form.Command8->isHidden());
    form.mnuHelpHint->trigger(); // on again shows only the button
    QVERIFY(form.mnuHelpHint->isChecked());
    QVERIFY(!form.Command8->isHidden());
    QVERIFY(form.Text10->isHidden());
}

// G1A01 is given "1" as its fixture answer, and the test treats clicking Label8 after opening the
// box as answering it right.
void TestHints::rightAnswerClosesTheBox()
{
    TrainerFixture t;
    t.pool.question("G1A01", "1").question("G1A02");
    frmMarro &form = t.start();
    form.Command8_Click();
    form.Label8_Click();
    QVERIFY(form.Text10->isHidden());
}

// In the "G1A03" row the hint "other" must stay as it is. In the "G1A01" row both records carry
// the same number, so the saved hint must be found again by that number.
void TestHints::typedHintSurvivesMoves_data()
{
    QTest::addColumn<QString>("next"); // the question moved to
    QTest::newRow("to a question without a hint") << "G1A02";
    QTest::newRow("to a question with a hint") << "G1A03";
    QTest::newRow("to the same number again") << "G1A01";
}

// selectAll makes the keys replace "old" entirely. MoveNext is the step that must store the typed
// text before the next record's hint is loaded.
void TestHints::typedHintSurvivesMoves()
{
    QFETCH(QString, next);
    TrainerFixture t;
    t.pool.question("G1A01").question(next).hint("G1A01", "old").hint("G1A03", "other");
    frmMarro &form = t.start();
    form.Command8_Click();
    form.Text10->setFocus();
    form.Text10->selectAll();
    QTest::keyClicks(form.Text10, "typed by the student");
    form.Data1->MoveNext();

    QCOMPARE(storedHint(t, "G1A01"), QString("typed by the student"));
    QCOMPARE(storedHint(t, "G1A03"), QString("other")); // never written into another hint
    // Moving back reloads the box from the table, so this shows the stored text rather than
    // leftover widget text.
    form.Data1->MovePrevious();
    QCOMPARE(form.Text10->text(), QString("typed by the student"));
}

// Four combinations are covered. The unlocked rows never ask the question, so exitAnyway is false
// there and unused.
void TestHints::typedHintSurvivesExit_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::addColumn<bool>("locked");  // another program holds the pool: the hint cannot be stored
    QTest::addColumn<bool>("exitAnyway"); // the student's answer to "Exit anyway?"
    QTest::newRow("File > Exit") << false << false << false;
    QTest::newRow("close box") << true << false << false;
    QTest::newRow("File > Exit, hint cannot be stored, No: stays with the text") << false << true << false;
    QTest::newRow("close box, hint cannot be stored, Yes: exits, the hint kept beside the pool") << true << true << true;
}

void TestHints::typedHintSurvivesExit()
{
    QFETCH(bool, closeBox);
    QFETCH(bool, locked);
    QFETCH(bool, exitAnyway);
    TrainerFixture t;
    t.pool.question("G1A01").hint("G1A01", "old");
    frmMarro &form = t.start();
    form.show();
    form.Command8->click();
    form.Text10->setFocus();
    // With the cursor moved to the end, the keys append to "old", giving "old and more".
    form.Text10->moveCursor(QTextCursor::End);
    QTest::keyClicks(form.Text10, " and more");
    std::unique_ptr<SqliteDb> other;
    if (locked) {
        // A second connection opens the pool read-write and takes an exclusive transaction, so the
        // form's write of the hint fails. The answer to the exit question is queued before
        // exiting, because the scripted dialog consumes it during the exit call.
        other = std::make_unique<SqliteDb>(t.pool.path(), SqliteDb::Mode::ReadWrite);
        other->exec("BEGIN EXCLUSIVE");
        t.dialogs.questionAnswers.enqueue(exitAnyway);
    }
    if (closeBox)
        form.close();
    else
        form.mnuFileExit->trigger();
    // Without a lock, exit ends the trainer once, asks nothing and stores the edited hint.
    if (!locked) {
        QCOMPARE(t.ended, 1);
        QVERIFY(t.dialogs.questions.isEmpty());
        QCOMPARE(storedHint(t, "G1A01"), QString("old and more"));
        return;
    }
    // The exclusive transaction is rolled back before the checks reopen the pool.
    other->exec("ROLLBACK");
    // Asked once, naming the question and the reason; nothing else said.
    QCOMPARE(t.dialogs.questions.size(), 1);
    QVERIFY2(t.dialogs.questions.first().contains("question G1A01")
                 && t.dialogs.questions.first().contains("another program holds the file locked"),
             qPrintable(t.dialogs.questions.first()));
    QVERIFY(t.dialogs.messages.isEmpty());
    QCOMPARE(t.ended, exitAnyway ? 1 : 0);
    // The window stays visible when the student declines, or when File > Exit was used. Only
    // "close box, Yes" leaves it hidden.
    QCOMPARE(form.isVisible(), !exitAnyway || !closeBox);
    QCOMPARE(form.Text10->text(), QString("old and more"));
    // The stored hint is still "old", because the locked write never happened.
    QCOMPARE(storedHint(t, "G1A01"), QString("old"));
    // Leaving without it keeps it beside the pool, for the next start to offer.
    const std::optional<KeptWork> kept = ReadKeptWork(t.pool.path());
    // Kept work exists only when the student chose to exit anyway, and then holds exactly the one
    // unsaved text.
    QCOMPARE(bool(kept), exitAnyway);
    if (kept) {
        QCOMPARE(int(kept->texts.size()), 1);
        QCOMPARE(kept->texts.front().number, QString("G1A01"));
        QCOMPARE(kept->texts.front().text, QString("old and more"));
    }
}

QTEST_MAIN(TestHints)
#include "tst_hints.moc"
