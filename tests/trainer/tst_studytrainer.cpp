// The trainer's study hooks: the log row of every judged click, the answer keys, the next
// question to learn and the Study menu.

#include "data/datacontrol.h"
#include "platform/twips.h"
#include "pool/poolstore.h"
#include "pool/sqlite.h"
#include "study/studysession.h"
#include "study/engine.h"
#include "study/progresslog.h"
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
#include <QTest>

using namespace corvane;
using corvane::test::TrainerFixture;

namespace {

QStringList loggedRows(const TrainerFixture &t)
{
    const auto store = t.pool.reopen();
    QStringList rows;
    for (const ProgressRow &row : ProgressLog::read(store->db()))
        rows << QStringLiteral("%1 %2 %3").arg(row.number, ModeName(row.mode)).arg(row.correct ? 1 : 0);
    return rows;
}

} // namespace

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
};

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
    QCOMPARE(form.Study->mnuStudyNext->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
    QCOMPARE(form.Study->mnuStudyLearn->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+L")));
}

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
    QTest::newRow("nothing to judge, nothing logged") << "nnAB" << QStringList{};
}

void TestStudyTrainer::judgedClicks()
{
    QFETCH(QString, clicks);
    QFETCH(QStringList, rows);
    TrainerFixture t;
    t.pool.question("G1A01", "1").question("G1A02", "1").question("G1A03", "");
    frmMarro &form = t.start();
    for (const QChar click : clicks) {
        switch (click.toLatin1()) {
        case 'A': form.Label8_Click(); break;
        case 'B': form.Label9_Click(); break;
        case 'C': form.Label10_Click(); break;
        case 'n': form.Data1->nextButton()->click(); break;
        case 'm': form.Option2->click(); break;
        }
    }
    QCOMPARE(loggedRows(t), rows);
}

void TestStudyTrainer::rowDigestAndTime()
{
    TrainerFixture t;
    t.pool.record({"G1A01 ", "Which?\r\n", " one", "two", "three", "four", "2"});
    frmMarro &form = t.start();
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    form.Label9_Click();
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
    const std::vector<ProgressRow> rows = ProgressLog::read(t.pool.reopen()->db());
    QCOMPARE(int(rows.size()), 1);
    QCOMPARE(rows[0].number, QString("G1A01"));
    // The SHA-1 of the fields as stored, joined by the unit separator.
    QCOMPARE(rows[0].digest, QString::fromLatin1(QCryptographicHash::hash(
                                 QByteArray("Which?\r\n\x1f one\x1ftwo\x1fthree\x1f" "four\x1f" "2"),
                                 QCryptographicHash::Sha1).toHex()));
    const QDateTime at = QDateTime::fromSecsSinceEpoch(rows[0].at, Qt::UTC);
    QVERIFY(at >= before && at <= after);
}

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
    QTest::newRow("4 is the bottom row, a wrong one") << 5 << "2" << int(Qt::Key_4) << "Option1" << "    Sorry, try again.";
    QTest::newRow("typed into the topic field") << 1 << "1" << int(Qt::Key_A) << "Combo1" << "";
    QTest::newRow("typed into the hint box") << 1 << "1" << int(Qt::Key_1) << "Text10" << "";
    QTest::newRow("other keys") << 1 << "1" << int(Qt::Key_E) << "Command6" << "";
}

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
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QWidget *target = form.findChild<QWidget *>(focus);
    if (auto *combo = qobject_cast<QComboBox *>(target))
        target = combo->lineEdit();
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
    t.pool.question("T1A01").question("T1A02").question("G1A01").question("T1A03");
    frmMarro &form = t.start();
    form.Study->setClock(Clock::fixed(QDateTime(QDate(2026, 12, 2), QTime(12, 0), Qt::UTC).toSecsSinceEpoch()));
    form.Label8_Click(); // T1A01 right: known; on to T1A02
    QCOMPARE(form.Text1->text(), QString("T1A02"));
    form.Study->mnuStudyNext->trigger();
    QCOMPARE(form.Text1->text(), QString("T1A03"));
    form.Label8_Click(); // right: past the last record
    form.Data1->previousButton()->click();
    QCOMPARE(form.Text1->text(), QString("T1A03"));
    form.Study->mnuStudyNext->trigger(); // the one not yet answered
    QCOMPARE(form.Text1->text(), QString("T1A02"));
    form.Label8_Click();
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
    QTest::addColumn<bool>("freeAtExit");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("asked");
    QTest::newRow("the pool takes them at exit: stored, nothing asked")
        << true << QStringList{"G1A01 quiz 1", "G1A02 quiz 0"} << 0;
    QTest::newRow("still refused: asked, No closes and loses them") << false << QStringList() << 1;
}

void TestStudyTrainer::keptAnswersAtExit()
{
    QFETCH(bool, freeAtExit);
    QFETCH(QStringList, rows);
    QFETCH(int, asked);
    TrainerFixture t;
    t.pool.question("G1A01", "1").question("G1A02", "1");
    frmMarro &form = t.start();
    form.Study->session()->store().db().setBusyTimeout(10);
    // Another program writes for a while: the answers are kept, and the student hears it once.
    SqliteDb other(t.pool.path(), SqliteDb::Mode::ReadWrite);
    other.exec("BEGIN IMMEDIATE");
    form.Label8_Click(); // right
    form.Label9_Click(); // wrong
    QCOMPARE(int(form.Study->session()->kept().size()), 2);
    QCOMPARE(t.dialogs.messages.filter("cannot be saved").size(), 1);
    if (freeAtExit)
        other.exec("ROLLBACK");
    form.mnuFileExit_Click();
    QCOMPARE(t.ended, 1);
    QCOMPARE(t.dialogs.questions.size(), asked);
    if (asked)
        QVERIFY2(t.dialogs.questions.first().startsWith("Your last 2 answers are not saved in the pool yet: "),
                 qPrintable(t.dialogs.questions.first()));
    if (!freeAtExit)
        other.exec("ROLLBACK");
    QCOMPARE(loggedRows(t), rows);
}

#include "tst_studytrainer.moc"
