// The trainer ended without the student: SIGTERM, SIGHUP and SIGINT, the session manager's
// request before a logout, and the real program stopped while a box is open. Kept answers and a
// typed hint are stored, or kept beside the pool and offered at the next start.

#include "data/datacontrol.h"
#include "pool/poolstore.h"
#include "pool/sqlite.h"
#include "study/keptfile.h"
#include "study/progresslog.h"
#include "study/studysession.h"
#include "support/trainerfixture.h"
#include "trainer/sessionend.h"
#include "trainer/trainerstudy.h"
#include "studywindows/examwindow.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>

using namespace corvane;
using corvane::test::TrainerFixture;

namespace {

QStringList loggedRows(const QString &path)
{
    SqliteDb db(path, SqliteDb::Mode::ReadOnly);
    QStringList rows;
    for (const ProgressRow &row : ProgressLog::read(db))
        rows << QStringLiteral("%1 %2").arg(row.number, ModeName(row.mode));
    return rows;
}

QString storedHint(const QString &path, const QString &number)
{
    const auto store = PoolStore::open(path);
    const std::vector<std::int64_t> found = store->find(HintField::GN, number);
    return found.empty() ? QString() : store->record(HintsTable(), found.front())->at(1);
}

// Two answers kept while another program holds the pool, and a hint typed into the open box.
void answerAndType(frmMarro &form, SqliteDb &other)
{
    form.Study->session()->store().db().setBusyTimeout(10);
    other.exec("BEGIN IMMEDIATE");
    form.Label8_Click(); // right: moves on to G1A02
    form.Label9_Click(); // wrong
    QCOMPARE(int(form.Study->session()->kept().size()), 2);
    form.Command8_Click();
    form.Text10->setFocus();
    form.Text10->selectAll();
    QTest::keyClicks(form.Text10, "typed before the logout");
}

} // namespace

class TestSessionEnd : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stopSignals_data();
    void stopSignals();
    void unfinishedExamKept_data();
    void unfinishedExamKept();
    void sessionManager();
    void nextStartOffers_data();
    void nextStartOffers();
    void realProgramStopped_data();
    void realProgramStopped();
};

void TestSessionEnd::stopSignals_data()
{
    QTest::addColumn<int>("signal"); // 0: Qt's exit() when the display went away
    QTest::addColumn<bool>("freeAtEnd"); // the other program is done when the signal comes
    for (const auto &[signal, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGHUP, "SIGHUP"},
                                       std::pair{SIGINT, "SIGINT"}, std::pair{0, "the display gone"}}) {
        QTest::addRow("%s, the pool free again: stored", name) << signal << true;
        QTest::addRow("%s, the pool still held: kept beside it", name) << signal << false;
    }
}

void TestSessionEnd::stopSignals()
{
    QFETCH(int, signal);
    QFETCH(bool, freeAtEnd);
    TrainerFixture t;
    t.pool.question("G1A01").question("G1A02").hint("G1A02", "old");
    frmMarro &form = t.start();
    SessionEnd end(form);
    int quits = 0;
    end.quit = [&quits] { ++quits; };
    SqliteDb other(t.pool.path(), SqliteDb::Mode::ReadWrite);
    answerAndType(form, other);
    if (freeAtEnd)
        other.exec("ROLLBACK");
    const int messages = int(t.dialogs.messages.size());
    if (signal) {
        ::raise(signal);
        QTRY_COMPARE(quits, 1);
        QCOMPARE(end.signal(), signal);
        QCOMPARE(end.exitStatus(0), 128 + signal);
    } else {
        end.endAtExit(); // what the handler given to atexit() does on the way out
        QCOMPARE(quits, 0);
    }
    QCOMPARE(int(t.dialogs.messages.size()), messages); // nothing asked or said on the way out
    QCOMPARE(t.dialogs.questions, QStringList());
    if (!freeAtEnd)
        other.exec("ROLLBACK");
    const QStringList answers{"G1A01 quiz", "G1A02 quiz"};
    const std::optional<KeptWork> kept = ReadKeptWork(t.pool.path());
    if (freeAtEnd) {
        QCOMPARE(loggedRows(t.pool.path()), answers);
        QCOMPARE(storedHint(t.pool.path(), "G1A02"), QString("typed before the logout"));
        QVERIFY(!kept);
    } else {
        QCOMPARE(loggedRows(t.pool.path()), QStringList());
        QVERIFY(kept);
        QStringList keptAnswers;
        for (const ProgressRow &row : kept->answers)
            keptAnswers << QStringLiteral("%1 %2").arg(row.number, ModeName(row.mode));
        QCOMPARE(keptAnswers, answers);
        QCOMPARE(int(kept->texts.size()), 1);
        QCOMPARE(kept->texts.front().kind, KeptText::Kind::Hint);
        QCOMPARE(kept->texts.front().number, QString("G1A02"));
        QCOMPARE(kept->texts.front().text, QString("typed before the logout"));
    }
}

void TestSessionEnd::unfinishedExamKept_data()
{
    QTest::addColumn<bool>("asking"); // the exam's question is open when the signal comes
    QTest::newRow("exam open") << false;
    QTest::newRow("its Keep or Drop question open") << true;
}

void TestSessionEnd::unfinishedExamKept()
{
    // Nobody can answer the exam's question on the way out: its answers are kept, once.
    QFETCH(bool, asking);
    TrainerFixture t;
    t.pool.question("T1A01").question("T1B01").question("T1C01");
    frmMarro &form = t.start();
    SessionEnd end(form);
    int quits = 0;
    end.quit = [&quits] { ++quits; };
    form.Study->mnuStudyExam_Click();
    ExamWindow *exam = form.Study->examWindow();
    QVERIFY(exam);
    exam->choose(1);
    exam->next();
    exam->choose(2);
    if (asking) {
        // The student closes the exam; the signal comes while its question waits, and the box
        // then ends with its default, Keep: kept once all the same.
        t.dialogs.onQuestion = [&](const QString &) {
            ::raise(SIGTERM);
            QTRY_COMPARE(quits, 1);
        };
        t.dialogs.buttonAnswers.enqueue(0);
        exam->close();
    } else {
        ::raise(SIGTERM);
        QTRY_COMPARE(quits, 1);
    }
    QCOMPARE(loggedRows(t.pool.path()).size(), 2);
}

void TestSessionEnd::sessionManager()
{
    // Asked before a logout that may yet be cancelled: kept beside the pool once, not twice.
    TrainerFixture t;
    t.pool.question("G1A01").question("G1A02");
    frmMarro &form = t.start();
    SessionEnd end(form);
    int quits = 0;
    end.quit = [&quits] { ++quits; };
    SqliteDb other(t.pool.path(), SqliteDb::Mode::ReadWrite);
    form.Study->session()->store().db().setBusyTimeout(10);
    other.exec("BEGIN IMMEDIATE");
    form.Label8_Click();
    end.commitData();
    QCOMPARE(quits, 0);
    QVERIFY(end.workKept());
    QCOMPARE(int(ReadKeptWork(t.pool.path())->answers.size()), 1);
    QVERIFY(form.Study->session()->kept().empty());
    other.exec("ROLLBACK");
    // The logout was cancelled: the student goes on, and File > Exit asks nothing.
    form.Label8_Click();
    form.mnuFileExit_Click();
    QCOMPARE(t.dialogs.questions, QStringList());
    QCOMPARE(loggedRows(t.pool.path()), QStringList{"G1A02 quiz"});
    QCOMPARE(int(ReadKeptWork(t.pool.path())->answers.size()), 1);
}

void TestSessionEnd::nextStartOffers_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("Save: stored before the new answers, the file gone") << true;
    QTest::newRow("Later: the file stays") << false;
}

void TestSessionEnd::nextStartOffers()
{
    QFETCH(bool, save);
    TrainerFixture t;
    t.pool.question("G1A01").question("G1A02").hint("G1A02", "old");
    KeptWork work;
    work.answers = {{"G1A02", 1796000000, AnswerMode::Learn, true, "d"}};
    work.texts = {{KeptText::Kind::Hint, "G1A02", "typed last time"}};
    SaveKeptWork(t.pool.path(), work);
    t.dialogs.questionAnswers.enqueue(save);
    frmMarro &form = t.start();
    form.Study->offerKeptWork(); // as the start does once the window shows
    QCOMPARE(t.dialogs.questions.size(), 1);
    QVERIFY2(t.dialogs.questions.first().startsWith(
                 "Corvane was closed before an answer and a hint could be saved in the pool; they are kept in "
                 "\"tolvin2.mdb.unsaved\" beside it."),
             qPrintable(t.dialogs.questions.first()));
    QCOMPARE(t.dialogs.buttons.first(), (QStringList{"Save", "Later"}));
    QCOMPARE(loggedRows(t.pool.path()), save ? QStringList{"G1A02 learn"} : QStringList());
    QCOMPARE(storedHint(t.pool.path(), "G1A02"), save ? QString("typed last time") : QString("old"));
    QCOMPARE(QFile::exists(KeptFilePath(t.pool.path())), !save);
}

void TestSessionEnd::realProgramStopped_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGINT") << SIGINT;
}

void TestSessionEnd::realProgramStopped()
{
    // The program itself, stopped while its box offering last session's work is open: it ends at
    // once with the status its help gives, and the work stays beside the pool.
    QFETCH(int, signal);
    corvane::test::PoolFixture pool;
    pool.question("G1A01");
    pool.store();
    KeptWork work;
    work.answers = {{"G1A01", 1796000000, AnswerMode::Quiz, true, "d"}};
    SaveKeptWork(pool.path(), work);
    QProcess program;
    program.setWorkingDirectory(pool.folder());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_LOGGING_RULES", "corvane.trainer.info=true");
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(CORVANE_APP_BINARY), {});
    QVERIFY(program.waitForStarted());
    // Up once the window shows its first question; the box comes right after.
    QByteArray said;
    QTRY_VERIFY2_WITH_TIMEOUT((said += program.readAllStandardError()).contains("trainer: showing")
                                  || program.state() != QProcess::Running,
                              said.constData(), 20000);
    QTest::qWait(300);
    QCOMPARE(program.state(), QProcess::Running);
    ::kill(pid_t(program.processId()), signal);
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 128 + signal);
    const std::optional<KeptWork> kept = ReadKeptWork(pool.path());
    QVERIFY(kept);
    QCOMPARE(int(kept->answers.size()), 1);
    QCOMPARE(loggedRows(pool.path()), QStringList());
}

QTEST_MAIN(TestSessionEnd)
#include "tst_sessionend.moc"
