// The trainer's study hooks: the log row of every judged click, the answer keys, the next
// question to learn and the Study menu.

#include "data/datacontrol.h"
#include "platform/twips.h"
#include "pool/poolstore.h"
#include "pool/sqlite.h"
#include "study/studysession.h"
#include "study/engine.h"
#include "study/keptfile.h"
#include "study/progresslog.h"
#include "studywindows/examwindow.h"
#include "studywindows/learnwindow.h"
#include "support/trainerfixture.h"
#include "trainer/trainerstudy.h"

#include <QAction>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QToolButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace corvane;
using corvane::test::TrainerFixture;

namespace {

// Reads back every stored progress row and renders each as "number mode correct", for example
// "G1A01 retry 1", so that a test can compare the whole log as one string list in stored order.
QStringList loggedRows(const TrainerFixture &t)
{
    // Reads through a store that the fixture reopens, so the list shows only what reached the pool
    // file and not answers the session still holds in memory.
    const auto store = t.pool.reopen();
    QStringList rows;
    // ModeName gives the mode word (quiz, retry or drill in the rows below), and the correct flag
    // is printed as 1 or 0.
    for (const ProgressRow &row : ProgressLog::read(store->db()))
        rows << QStringLiteral("%1 %2 %3").arg(row.number, ModeName(row.mode)).arg(row.correct ? 1 : 0);
    return rows;
}

} // namespace

// Each private slot is a test, and each slot with a _data partner runs once for every row that
// partner adds.
class TestStudyTrainer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void menu();
    void judgedClicks_data();
    void judgedClicks();
    void rowDigestAndTime();
    void answerKeys_data();
    void answerKeys();
    void nextQuestionToLearn();
    void keptAnswersAtExit_data();
    void keptAnswersAtExit();
    void keptStoredSaidOnce();
    void setAsideSaidOnce();
    void movedPool_data();
    void movedPool();
    void typedHintFollowsReplacedPool();
    void noteKeptUntilStored();
    void poolTextIsPlain_data();
    void poolTextIsPlain();
};

// Checks the menu bar's titles and the Study menu's items in order. The empty text is the
// separator after the import item.
void TestStudyTrainer::menu()
{
    TrainerFixture t;
    t.pool.question("G1A01");
    frmMarro &form = t.start();
    QStringList menus;
    for (QAction *action : form.menuBar()->actions())
        menus << action->text();
    QCOMPARE(menus, QStringList({"&File", "&Study", "&Help"}));
    QStringList items;
    for (QAction *action : form.Study->mnuStudy->actions())
        items << action->text();
    QCOMPARE(items, QStringList({"&Import Official Pool...", "", "Practice &Exam...", "&Learn...",
                                 "&Next Question to Learn", "&Progress..."}));
    // Next Question and Learn share the L key and differ only by Shift.
    QCOMPARE(form.Study->mnuStudyNext->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
    QCOMPARE(form.Study->mnuStudyLearn->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+L")));
}

// Each row is a click script and the log it must leave behind. The first judged click on a
// question logs the current mode, and later clicks on the same question log retry. For example,
// "BCA" gives quiz 0, retry 0, retry 1.
void TestStudyTrainer::judgedClicks_data()
{
    QTest::addColumn<QString>("clicks"); // A-D: a click on that choice; n: the next arrow; m: Drill
    QTest::addColumn<QStringList>("rows");
    // G1A01 and G1A02 answer A, G1A03 has no answer to judge.
    QTest::newRow("right first time") << "A" << QStringList{"G1A01 quiz 1"};
    QTest::newRow("trial and error is retried") << "BCA" << QStringList{"G1A01 quiz 0", "G1A01 retry 0", "G1A01 retry 1"};
    QTest::newRow("a new question counts again") << "BnA" << QStringList{"G1A01 quiz 0", "G1A02 quiz 1"};
    QTest::newRow("right moves on; the next first click counts") << "AA" << QStringList{"G1A01 quiz 1", "G1A02 quiz 1"};
    QTest::newRow("drill") << "mBA" << QStringList{"G1A01 drill 0", "G1A01 retry 1"};
    // "nn" reaches G1A03, whose empty answer cannot be judged, so neither click there is logged.
    QTest::newRow("nothing to judge, nothing logged") << "nnAB" << QStringList{};
}

// Plays the click script against a three-question pool and compares the whole stored log with the
// expected rows.
void TestStudyTrainer::judgedClicks()
{
    QFETCH(QString, clicks);
    QFETCH(QStringList, rows);
    TrainerFixture t;
    // The answer "1" is choice A, the top label. G1A03 is given an empty answer so that clicks on
    // it are not judged.
    t.pool.question("G1A01", "1").question("G1A02", "1").question("G1A03", "");
    frmMarro &form = t.start();
    // Script characters outside the switch do nothing.
    for (const QChar click : clicks) {
        switch (click.toLatin1()) {
        case 'A': form.Label8_Click(); break;
        case 'B': form.Label9_Click(); break;
        case 'C': form.Label10_Click(); break;
        case 'n': form.Data1->nextButton()->click(); break;
        // Option2 turns on Drill, so the next first click is logged as drill instead of quiz.
        case 'm': form.Option2->click(); break;
        }
    }
    QCOMPARE(loggedRows(t), rows);
}

// Checks the fields of a stored row beyond the mode and the result: the trimmed number, the digest
// of the other fields and a timestamp in whole seconds.
void TestStudyTrainer::rowDigestAndTime()
{
    TrainerFixture t;
    // The spaces and the CRLF show which fields get trimmed. The number loses its trailing space.
    // The digest below keeps the question's CRLF and the leading space of the first choice.
    t.pool.record({"G1A01 ", "Which?\r\n", " one", "two", "three", "four", "2"});
    frmMarro &form = t.start();
    // The one-second margins on each side cover a click that crosses a second boundary, since the
    // row keeps whole seconds.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    // Label9 is choice B, clicked against the answer 2, so exactly one row is written.
    form.Label9_Click();
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
    const std::vector<ProgressRow> rows = ProgressLog::read(t.pool.reopen()->db());
    QCOMPARE(int(rows.size()), 1);
    QCOMPARE(rows[0].number, QString("G1A01"));
    // The SHA-1 of the fields as stored, joined by the unit separator.
    QCOMPARE(rows[0].digest, QString::fromLatin1(QCryptographicHash::hash(
                                 QByteArray("Which?\r\n\x1f one\x1ftwo\x1fthree\x1f" "four\x1f" "2"),
                                 QCryptographicHash::Sha1).toHex()));
    // The stored seconds are read as UTC so that they compare with the UTC bounds taken above.
    const QDateTime at = QDateTime::fromSecsSinceEpoch(rows[0].at, Qt::UTC);
    QVERIFY(at >= before && at <= after);
}

// Each row presses one key while the named control has the focus. The digits 1-4 and the letters
// A-D name rows from the top of the shown layout, not choices. For example, in layout 5 the bottom
// row D is choice C, which matches the answer "3" and gives "Correct".
void TestStudyTrainer::answerKeys_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focus"); // the control with the focus
    QTest::addColumn<QString>("message"); // empty: no answer given
    // Layout 5 shows B A D C from the top: row A is choice B.
    QTest::newRow("1 is the top row") << 1 << "1" << int(Qt::Key_1) << "Command6" << "    Correct";
    QTest::newRow("A is the top row, layout 5") << 5 << "2" << int(Qt::Key_A) << "Command6" << "    Correct";
    QTest::newRow("D is the bottom row, layout 5") << 5 << "3" << int(Qt::Key_D) << "Command6" << "    Correct";
    // In layout 5 the bottom row is choice C, not the answer 2, so the key is judged wrong. With
    // Option1 focused, the key still counts as an answer.
    QTest::newRow("4 is the bottom row, a wrong one") << 5 << "2" << int(Qt::Key_4) << "Option1" << "    Sorry, try again.";
    // Keys typed into an editable field stay text and are not taken as answers.
    QTest::newRow("typed into the topic field") << 1 << "1" << int(Qt::Key_A) << "Combo1" << "";
    QTest::newRow("typed into the hint box") << 1 << "1" << int(Qt::Key_1) << "Text10" << "";
    // E lies outside A-D and 1-4, so nothing is judged.
    QTest::newRow("other keys") << 1 << "1" << int(Qt::Key_E) << "Command6" << "";
}

// Presses one key with the given control focused, then checks that exactly zero or one message was
// shown and the same number of rows was logged.
void TestStudyTrainer::answerKeys()
{
    QFETCH(int, layout);
    QFETCH(QString, answer);
    QFETCH(int, key);
    QFETCH(QString, focus);
    QFETCH(QString, message);
    TrainerFixture t(layout);
    t.pool.question("G1A01", answer).question("G1A02", answer).hint("G1A01", "a hint");
    frmMarro &form = t.start();
    form.show();
    // The window must be active for the key click to reach the focused widget.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QWidget *target = form.findChild<QWidget *>(focus);
    // An editable combo box takes typed keys in its line edit, so the key goes there.
    if (auto *combo = qobject_cast<QComboBox *>(target))
        target = combo->lineEdit();
    // The hint box is shown by Command8 before it gets the focus.
    if (focus == QLatin1String("Text10"))
        form.Command8_Click(); // the hint box shows
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key));
    QCOMPARE(t.dialogs.messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(loggedRows(t).size(), message.isEmpty() ? 0 : 1);
}

void TestStudyTrainer::nextQuestionToLearn()
{
    // The engine's choice for the current question's element (T1A, one group), never the current
    // question; every answer at the same second.
    TrainerFixture t;
    // G1A01 belongs to another element, so the next-question choice never lands on it even though
    // it sits between T1A02 and T1A03.
    t.pool.question("T1A01").question("T1A02").question("G1A01").question("T1A03");
    frmMarro &form = t.start();
    form.Study->setClock(Clock::fixed(QDateTime(QDate(2026, 12, 2), QTime(12, 0), Qt::UTC).toSecsSinceEpoch()));
    form.Label8_Click(); // T1A01 right: known; on to T1A02
    QCOMPARE(form.Text1->text(), QString("T1A02"));
    // T1A02 is current and T1A01 is known, so the engine's pick is T1A03.
    form.Study->mnuStudyNext->trigger();
    QCOMPARE(form.Text1->text(), QString("T1A03"));
    form.Label8_Click(); // right: past the last record
    // Moving back from past the last record lands on T1A03.
    form.Data1->previousButton()->click();
    QCOMPARE(form.Text1->text(), QString("T1A03"));
    form.Study->mnuStudyNext->trigger(); // the one not yet answered
    QCOMPARE(form.Text1->text(), QString("T1A02"));
    form.Label8_Click();
    // With T1A01 current and all three known, the review below must pick T1A02 or T1A03, and the
    // engine picks T1A02.
    form.Data1->firstButton()->click();
    t.dialogs.messages.clear();
    // All known: a review, never the current one, and no message.
    form.Study->mnuStudyNext->trigger();
    QCOMPARE(t.dialogs.messages, QStringList());
    QCOMPARE(form.Text1->text(), QString("T1A02"));
}

QTEST_MAIN(TestStudyTrainer)
void TestStudyTrainer::keptAnswersAtExit_data()
{
    // Each row sets whether the pool is freed before exit, the answers queued for "Try again?",
    // the expected log, how many questions are asked and how many answers end up in the file
    // beside the pool.
    QTest::addColumn<bool>("freeAtExit");
    QTest::addColumn<QList<bool>>("answers"); // to "Try again?", in turn
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("keptBeside"); // answers in the file beside the pool
    QTest::newRow("the pool takes them at exit: stored, nothing asked")
        << true << QList<bool>{} << QStringList{"G1A01 quiz 1", "G1A02 quiz 0"} << 0 << 0;
    QTest::newRow("still refused: asked, No closes and keeps them beside the pool")
        << false << QList<bool>{false} << QStringList() << 1 << 2;
    QTest::newRow("still refused: Yes tries again, and the pool freed meanwhile takes them")
        << false << QList<bool>{true} << QStringList{"G1A01 quiz 1", "G1A02 quiz 0"} << 1 << 0;
}

// A write lock held by a second connection makes both answers wait in the session. The test then
// checks how exit stores them, asks about them or puts them in the file beside the pool.
void TestStudyTrainer::keptAnswersAtExit()
{
    QFETCH(bool, freeAtExit);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, rows);
    QFETCH(int, asked);
    QFETCH(int, keptBeside);
    TrainerFixture t;
    t.pool.question("G1A01", "1").question("G1A02", "1");
    frmMarro &form = t.start();
    // A 10 ms busy timeout makes each blocked write fail quickly instead of stalling the test.
    form.Study->session()->store().db().setBusyTimeout(10);
    // Another program writes for a while: the answers are kept, and the student hears it once.
    SqliteDb other(t.pool.path(), SqliteDb::Mode::ReadWrite);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, so the trainer's writes report busy until
    // the ROLLBACK.
    other.exec("BEGIN IMMEDIATE");
    form.Label8_Click(); // right
    form.Label9_Click(); // wrong
    // Both answers are held, yet only one "cannot be saved" message is shown for the two.
    QCOMPARE(int(form.Study->session()->kept().size()), 2);
    QCOMPARE(t.dialogs.messages.filter("cannot be saved").size(), 1);
    if (freeAtExit)
        other.exec("ROLLBACK");
    // held records whether the lock is still taken, so it is released exactly once: here, in the
    // question hook or after exit.
    bool held = !freeAtExit;
    for (const bool answer : answers)
        t.dialogs.questionAnswers.enqueue(answer);
    // The student frees the pool while the question is open, and says Yes.
    t.dialogs.onQuestion = [&](const QString &) {
        // Only a queued Yes frees the pool during the question, so the retry that Yes starts finds
        // the pool free.
        if (held && !answers.isEmpty() && answers.first()) {
            other.exec("ROLLBACK");
            held = false;
        }
    };
    // Exit must end the trainer exactly once, whichever way the kept answers go.
    form.mnuFileExit_Click();
    QCOMPARE(t.ended, 1);
    QCOMPARE(t.dialogs.questions.size(), asked);
    if (asked)
        QVERIFY2(t.dialogs.questions.first().startsWith("Your last 2 answers are not saved in the pool yet: "),
                 qPrintable(t.dialogs.questions.first()));
    // The lock is released before the log is read, so the log shows only what exit stored.
    if (held)
        other.exec("ROLLBACK");
    QCOMPARE(loggedRows(t), rows);
    // After No, both answers are in the file beside the pool and none are in the log. After a
    // successful store, that file holds nothing.
    const std::optional<KeptWork> beside = ReadKeptWork(t.pool.path());
    QCOMPARE(beside ? int(beside->answers.size()) : 0, keptBeside);
}

// Three answers held back while the pool is locked are stored later by the retry timer. This is
// announced once, with the count. An answer stored at once afterwards adds no message.
void TestStudyTrainer::keptStoredSaidOnce()
{
    TrainerFixture t;
    t.pool.question("G1A01", "1").question("G1A02", "1").question("G1A03", "1");
    frmMarro &form = t.start();
    form.Study->session()->store().db().setBusyTimeout(10);
    SqliteDb other(t.pool.path(), SqliteDb::Mode::ReadWrite);
    other.exec("BEGIN IMMEDIATE");
    form.Label8_Click();
    form.Label8_Click();
    form.Label8_Click();
    other.exec("ROLLBACK");
    // The five-second try finds the pool free.
    auto *retry = form.Study->session()->findChild<QTimer *>("keptRetry");
    QVERIFY(retry && retry->isActive());
    retry->setInterval(1);
    QTRY_COMPARE(t.dialogs.messages.filter("kept answers are saved now").size(), 1);
    QCOMPARE(t.dialogs.messages.last(), QString("Your 3 kept answers are saved now."));
    // Showing G1A01 again makes the next click a new first click, so it is logged as a fourth row.
    form.showQuestion("G1A01");
    form.Label8_Click(); // stored at once: nothing more said
    // The 20 ms wait gives any pending timer the chance to fire, so a second "saved now" message
    // would be caught.
    QTest::qWait(20);
    QCOMPARE(t.dialogs.messages.filter("saved now").size(), 1);
    QCOMPARE(loggedRows(t).size(), 4);
}

// The Progress table is made beforehand with GNumber UNIQUE, so a second row for G1A01 breaks the
// constraint. Such a refusal is reported once and is not held for retry.
void TestStudyTrainer::setAsideSaidOnce()
{
    TrainerFixture t;
    t.pool.question("G1A01", "1").question("G1A02", "1");
    t.pool.store()->db().exec("CREATE TABLE Progress (GNumber TEXT UNIQUE, AnsweredAt TEXT NOT NULL, Mode TEXT NOT NULL, "
                              "Correct INTEGER NOT NULL, Digest TEXT NOT NULL)");
    frmMarro &form = t.start();
    form.showQuestion("G1A01");
    form.Label9_Click(); // wrong: stays
    form.Label8_Click(); // a retry of the same number: refused by the odd pool
    form.showQuestion("G1A01");
    form.Label8_Click(); // refused again; right, so on to G1A02
    form.Label8_Click(); // stored
    const QStringList said = t.dialogs.messages.filter("refuses");
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.first().startsWith("The pool refuses to store your answers to G1A01: "), qPrintable(said.first()));
    // A refusal is not the busy case: no "cannot be saved" message appears, and nothing waits in
    // kept().
    QCOMPARE(t.dialogs.messages.filter("cannot be saved").size(), 0);
    QCOMPARE(loggedRows(t), (QStringList{"G1A01 quiz 0", "G1A02 quiz 1"}));
    QVERIFY(form.Study->session()->kept().empty());
}

// Each row says whether the pool comes back by renaming or as a different file copied to the path.
void TestStudyTrainer::movedPool_data()
{
    QTest::addColumn<bool>("replaced"); // a pool put in its place, else renamed back
    QTest::newRow("renamed away and back") << false;
    QTest::newRow("deleted and replaced by a pool") << true;
}

// The pool is renamed away after start, so an answer cannot be saved, and the message says the
// file was moved or replaced. Once a file sits at the path again, the retry stores the answer.
// Only a replacement adds its own message.
void TestStudyTrainer::movedPool()
{
    QFETCH(bool, replaced);
    TrainerFixture t;
    t.pool.question("G1A01", "1").question("G1A02", "1");
    const QString path = t.pool.path();
    // A copy made before start holds the same questions and serves as the replacement pool.
    QTemporaryDir spare;
    QVERIFY(QFile::copy(path, spare.filePath("tolvin2.mdb")));
    frmMarro &form = t.start();
    // The trainer has already opened the pool when it is renamed away from its path.
    QVERIFY(QFile::rename(path, path + ".away"));
    form.Label8_Click();
    const QStringList said = t.dialogs.messages.filter("cannot be saved");
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.first().contains("\"tolvin2.mdb\" was moved or replaced while Corvane ran"), qPrintable(said.first()));
    QVERIFY(!said.first().contains("write-protected"));
    if (replaced) {
        QVERIFY(QFile::remove(path + ".away"));
        QVERIFY(QFile::copy(spare.filePath("tolvin2.mdb"), path));
    } else {
        QVERIFY(QFile::rename(path + ".away", path));
    }
    auto *retry = form.Study->session()->findChild<QTimer *>("keptRetry");
    retry->setInterval(1);
    // Both waits use QTRY because the retry timer fires only while the event loop runs.
    QTRY_VERIFY(form.Study->session()->kept().empty());
    QTRY_COMPARE(t.dialogs.messages.filter("saved now").size(), 1);
    QCOMPARE(t.dialogs.messages.filter("now uses the pool found in its place").size(), replaced ? 1 : 0);
    QCOMPARE(loggedRows(t), QStringList{"G1A01 quiz 1"});
    // The trainer reads the pool at the path and goes on with it.
    form.Label8_Click();
    QCOMPARE(loggedRows(t).size(), 2);
    // No answers remain kept, so exit asks nothing.
    form.mnuFileExit_Click();
    QCOMPARE(t.dialogs.questions, QStringList());
}

void TestStudyTrainer::typedHintFollowsReplacedPool()
{
    // The pool replaced by one whose hints stand in another order while a hint is typed: the hint
    // goes to its own question, never to the row that had its place.
    TrainerFixture t;
    t.pool.question("G1A01", "1").question("G1A02", "1").hint("G1A01", "old one").hint("G1A02", "old two");
    corvane::test::PoolFixture replacement;
    // The replacement adds its hints with G1A02 first, so the rowid order is the reverse of the
    // first pool's.
    replacement.question("G1A01", "1").question("G1A02", "1").hint("G1A02", "new two").hint("G1A01", "new one");
    // store() writes the replacement file so that it can be copied over the pool.
    replacement.store();
    frmMarro &form = t.start();
    form.showQuestion("G1A01");
    form.Command8_Click();
    form.Text10->setFocus();
    // Selecting all first makes the typed text replace "old one".
    form.Text10->selectAll();
    QTest::keyClicks(form.Text10, "typed");
    QVERIFY(QFile::remove(t.pool.path()));
    QVERIFY(QFile::copy(replacement.path(), t.pool.path()));
    form.Label9_Click(); // wrong: stored in the pool now at the path
    QTRY_VERIFY(form.Study->session()->keptTexts().empty());
    form.Data1->MoveNext(); // a move writes back nothing more
    const auto store = t.pool.reopen();
    QStringList hints;
    // Lists the hints in rowid order as "number=text". G1A02 keeps "new two", and G1A01's row,
    // second in the new file, holds "typed".
    for (const std::int64_t rowid : store->rowids(HintsTable()))
        hints << store->record(HintsTable(), rowid)->join('=');
    QCOMPARE(hints, (QStringList{"G1A02=new two", "G1A01=typed"}));
    QCOMPARE(loggedRows(t), QStringList{"G1A01 quiz 0"});
}

void TestStudyTrainer::noteKeptUntilStored()
{
    // A note of a million characters, written while another program holds the pool: kept, shown,
    // and stored whole when the pool is free.
    TrainerFixture t;
    t.pool.question("T1A01", "1");
    frmMarro &form = t.start();
    form.Study->session()->store().db().setBusyTimeout(10);
    form.Study->mnuStudyLearn_Click();
    LearnWindow *learn = form.Study->learnWindow();
    QVERIFY(learn);
    learn->choose(1);
    // A first line followed by a million 'n' characters makes the note span lines and exceed any
    // short field.
    const QString note = QStringLiteral("first line\n") + QString(1000000, QLatin1Char('n'));
    SqliteDb other(t.pool.path(), SqliteDb::Mode::ReadWrite);
    other.exec("BEGIN IMMEDIATE");
    t.dialogs.inputAnswers.enqueue(note);
    learn->addNote();
    QCOMPARE(t.dialogs.textPrompts.size(), 1); // the editor of long texts, not a line field
    QCOMPARE(t.dialogs.messages.filter("Your note cannot be stored in the pool right now").size(), 1);
    // The held note already shows in the Learn window before it is stored.
    QCOMPARE(learn->shown()->hint, note);
    other.exec("ROLLBACK");
    auto *retry = form.Study->session()->findChild<QTimer *>("keptRetry");
    QVERIFY(retry && retry->isActive());
    retry->setInterval(1);
    QTRY_VERIFY(form.Study->session()->keptTexts().empty());
    const auto store = t.pool.reopen();
    // T1A01 ends with exactly one hint row, whose second field is the whole note.
    const std::vector<std::int64_t> hints = store->find(HintField::GN, "T1A01");
    QCOMPARE(int(hints.size()), 1);
    QCOMPARE(store->record(HintsTable(), hints.front())->at(1), note);
}

void TestStudyTrainer::poolTextIsPlain_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("Learn") << "learn";
    QTest::newRow("practice exam") << "exam";
}

// Opens the chosen window on a question whose number holds HTML tags. The label must stay plain
// text, so the tags appear literally.
void TestStudyTrainer::poolTextIsPlain()
{
    QFETCH(QString, window);
    // If this were rendered as rich text, the tags would vanish from text() and the contains check
    // would fail.
    const QString number = QStringLiteral("T0B01 <font color=red size=7>CHANGED</font>");
    TrainerFixture t;
    t.pool.question(number, "1");
    frmMarro &form = t.start();
    QLabel *shown = nullptr;
    if (window == QLatin1String("learn")) {
        form.Study->mnuStudyLearn_Click();
        shown = form.Study->learnWindow()->number;
    } else {
        form.Study->mnuStudyExam_Click();
        shown = form.Study->examWindow()->number;
    }
    QVERIFY(shown);
    // With plain text format, the label shows the number exactly as stored in the pool.
    QCOMPARE(shown->textFormat(), Qt::PlainText);
    QVERIFY2(shown->text().contains(number), qPrintable(shown->text()));
}

#include "tst_studytrainer.moc"
