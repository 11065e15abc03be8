// Study > Learn...: a short session answered by keys, its learn rows, the feedback and the marks
// a screen reader hears, the status line, a pool that cannot store rows, the figure, and the
// window as the trainer's Study menu opens it.

#include "data/datacontrol.h"
#include "support/logtime.h"
#include "pool/optionaltables.h"
#include "pool/poolschema.h"
#include "pool/sqlite.h"
#include "figures/frmpicture.h"
#include "studywindows/learnwindow.h"
#include "study/progresslog.h"
#include "study/readiness.h"
#include "study/studymodel.h"
#include "study/studyguide.h"
#include "study/studyrules.h"
#include "study/studysession.h"
#include "support/poolfixture.h"
#include "support/scripteddialogs.h"
#include "support/trainerfixture.h"
#include "trainer/trainerstudy.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <sqlite3.h>

using namespace corvane;
using corvane::test::PoolFixture;
using corvane::test::ScriptedDialogs;
using corvane::test::TrainerFixture;

namespace {

// The guide of a session, watched: what the window showed when each answer was handed over, and
// how many rows the log held once it returned.
class WatchedGuide : public SessionGuide
{
public:
    WatchedGuide(StudySession &session, PoolFixture &pool)
        : SessionGuide(session)
        , m_pool(pool)
    {
    }

    LearnAnswer recordLearn(const LearnQuestion &question, int choice) override
    {
        feedbackWhenRecorded << (window ? window->feedback->text() : QString());
        const LearnAnswer answer = SessionGuide::recordLearn(question, choice);
        rowsAfterRecord << static_cast<int>(ProgressLog::read(m_pool.reopen()->db()).size());
        return answer;
    }

    LearnWindow *window = nullptr;
    QStringList feedbackWhenRecorded;
    QList<int> rowsAfterRecord;

private:
    PoolFixture &m_pool;
};

// Four questions in two groups of element N (answer C), the first with a hint.
void fillPool(PoolFixture &pool)
{
    pool.question("N0A01", "3").question("N0A02", "3").question("N0B01", "3").question("N0B02", "3");
    pool.hint("N0A01", "Think of the third one.");
}

// Sends a key where the keyboard sends it: to the focused control.
void press(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = QApplication::focusWidget();
    QTest::keyClick(target ? target : window, key, modifiers);
}

QString digestOf(const QString &number)
{
    return QuestionDigest({number, "q of " + number, "A of " + number, "B of " + number, "C of " + number,
                           "D of " + number, "3"});
}

struct LearnSetup
{
    explicit LearnSetup()
    {
        fillPool(pool);
        pool.enter();
        session = std::make_unique<StudySession>(pool.store());
        guide = std::make_unique<WatchedGuide>(*session, pool);
    }

    LearnWindow &open()
    {
        window = std::make_unique<LearnWindow>(*guide, "N");
        guide->window = window.get();
        window->show();
        return *window;
    }

    PoolFixture pool;
    ScriptedDialogs dialogs;
    std::unique_ptr<StudySession> session;
    std::unique_ptr<WatchedGuide> guide;
    std::unique_ptr<LearnWindow> window;
};

// A picture big enough to be scaled down anywhere, with a diagonal to see its aspect by.
void writePicture(const QString &path, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 9));
    painter.drawLine(0, 0, size.width(), size.height());
    painter.end();
    QVERIFY(image.save(path));
}

} // namespace

class TestLearnWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sessionByKeys_data();
    void sessionByKeys();
    void accessibleNames();
    void readinessLine_data();
    void readinessLine();
    void whyLine_data();
    void whyLine();
    void missedFirstOnAndOffByItself();
    void statusFollowsAnswersAndDate();
    void planAndExamDate();
    void bankChoicesInAFreshOrder();
    void poolThatCannotStore();
    void figureOpensWhole();
    void fromTheStudyMenu();
    void ownNote_data();
    void ownNote();
};

void TestLearnWindow::sessionByKeys_data()
{
    QTest::addColumn<int>("answerKey");
    QTest::addColumn<bool>("right");
    QTest::addColumn<int>("goOnKey");
    QTest::addColumn<int>("goOnModifiers");
    QTest::newRow("1 wrong, Return") << int(Qt::Key_1) << false << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("C right, keypad Enter") << int(Qt::Key_C) << true << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("3 right, Space") << int(Qt::Key_3) << true << int(Qt::Key_Space) << int(Qt::NoModifier);
    QTest::newRow("B wrong, Alt+N") << int(Qt::Key_B) << false << int(Qt::Key_N) << int(Qt::AltModifier);
}

void TestLearnWindow::sessionByKeys()
{
    QFETCH(int, answerKey);
    QFETCH(bool, right);
    QFETCH(int, goOnKey);
    QFETCH(int, goOnModifiers);
    LearnSetup s;
    LearnWindow &window = s.open();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(window.windowTitle(), QString("Learn - Pool N"));
    QVERIFY(!window.isModal());
    const QString first = window.shown()->number;
    QCOMPARE(window.number->text(), first);
    QVERIFY(!window.nextButton->isEnabled());
    QVERIFY(window.feedback->text().isEmpty());

    press(&window, Qt::Key(answerKey));
    QCOMPARE(window.feedback->text(), right ? QString("Right.") : QString("Wrong. The answer is C."));
    QCOMPARE(window.feedback->accessibleDescription(), window.feedback->text());
    // The row was in the log before the verdict showed.
    QCOMPARE(s.guide->feedbackWhenRecorded, QStringList({QString()}));
    QCOMPARE(s.guide->rowsAfterRecord, QList<int>({1}));
    const int picked = answerKey >= Qt::Key_A ? answerKey - Qt::Key_A : answerKey - Qt::Key_1;
    for (int i = 0; i < 4; ++i) {
        const QString letter(QChar('A' + i));
        QString name = QStringLiteral("Answer %1: %1 of %2").arg(letter, first);
        if (i == 2)
            name += " (right answer)";
        else if (i == picked)
            name += " (your answer)";
        QCOMPARE(window.choices[i]->accessibleName(), name);
        // On screen in words too, not by colour alone.
        QVERIFY(window.choices[i]->caption().endsWith(name.section(first, 1)));
    }
    QCOMPARE(window.choices[2]->mark(), ChoiceMark::Right);
    QCOMPARE(window.choices[picked]->mark(), right ? ChoiceMark::Right : ChoiceMark::Chosen);
    QCOMPARE(QApplication::focusWidget(), window.nextButton);

    // One answer per question: neither keys nor clicks answer again.
    press(&window, Qt::Key_4);
    QTest::mouseClick(window.choices[0], Qt::LeftButton);
    QCOMPARE(s.guide->rowsAfterRecord.size(), 1);

    // On at once: the key right after goes to the next question.
    press(&window, Qt::Key(goOnKey), Qt::KeyboardModifiers(goOnModifiers));
    const QString second = window.shown()->number;
    QVERIFY2(second != first, qPrintable(second));
    QVERIFY(window.feedback->text().isEmpty());
    press(&window, Qt::Key_4);
    QCOMPARE(window.feedback->text(), QString("Wrong. The answer is C."));

    const std::vector<ProgressRow> rows = ProgressLog::read(s.pool.reopen()->db());
    QCOMPARE(int(rows.size()), 2);
    QCOMPARE(rows[0].number, first);
    QCOMPARE(rows[0].correct, right);
    QCOMPARE(rows[1].number, second);
    QCOMPARE(rows[1].correct, false);
    for (const ProgressRow &row : rows) {
        QCOMPARE(row.mode, AnswerMode::Learn);
        QCOMPARE(row.digest, digestOf(row.number));
    }
}

void TestLearnWindow::accessibleNames()
{
    LearnSetup s;
    LearnWindow &window = s.open();
    const QString number = window.shown()->number;
    QCOMPARE(window.number->accessibleName(), "Question number " + number);
    QCOMPARE(window.question->accessibleName(), "q of " + number);
    QCOMPARE(window.figure->accessibleName(), QString("Figure"));
    QCOMPARE(window.choices[0]->accessibleName(), "Answer A: A of " + number);
    QCOMPARE(window.choices[3]->accessibleName(), "Answer D: D of " + number);
    QCOMPARE(window.nextButton->accessibleName(), QString("Next question"));
    QCOMPARE(window.feedback->accessibleName(), QString("Feedback"));
    QCOMPARE(window.readiness->accessibleName(), QString("Readiness"));
    QCOMPARE(window.hint->accessibleName(), QString("Hint"));
    // The hint shows once the question is answered, and only for a question that has one.
    QCOMPARE(number, QString("N0A01"));
    QVERIFY(window.hint->isHidden());
    window.choose(3);
    QVERIFY(!window.hint->isHidden());
    QCOMPARE(window.hint->text(), QString("Hint: Think of the third one."));
    window.next();
    window.choose(3);
    QVERIFY(window.hint->isHidden());
}

void TestLearnWindow::readinessLine_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QDate>("examDate");
    QTest::addColumn<double>("probability");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("atPace"); // below 0: none
    QTest::addColumn<int>("pace");
    QTest::addColumn<int>("answered");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("meaning");
    const QString dated = "If you stopped today: your chance of passing an exam drawn on 2027-01-18 from what you "
                          "know now, allowing for forgetting and lucky guesses.";
    const QString today = "Your chance of passing an exam drawn today from what you know now, allowing for lucky guesses.";
    QTest::newRow("a date and a chance at the pace")
        << "T" << QDate(2027, 1, 18) << 0.31 << 20.4 << 0.6499 << 26 << 25
        << "Technician, exam on 2027-01-18: 64% likely to pass at 26 a day \u00b7 if you stopped today: 31% \u00b7 "
           "25 answered today"
        << dated;
    QTest::newRow("a date, no chance at the pace")
        << "T" << QDate(2027, 1, 18) << 0.31 << 19.5 << -1.0 << 0 << 0
        << "Technician, exam on 2027-01-18: 31% likely to pass if you stopped today \u00b7 0 answered today" << dated;
    QTest::newRow("no date")
        << "T" << QDate() << 0.629 << 20.49 << -1.0 << 0 << 25
        << "Technician: about 20 of 35 right today, 26 needed \u00b7 62% likely to pass today \u00b7 25 answered today"
        << today;
    QTest::newRow("nothing yet") << "E" << QDate() << 0.0 << 8.75 << -1.0 << 0 << 0
                                 << "Amateur Extra: about 9 of 35 right today, 26 needed \u00b7 0% likely to pass "
                                    "today \u00b7 0 answered today"
                                 << today;
}

void TestLearnWindow::readinessLine()
{
    QFETCH(QString, letter);
    QFETCH(QDate, examDate);
    QFETCH(double, probability);
    QFETCH(double, expected);
    QFETCH(double, atPace);
    QFETCH(int, pace);
    QFETCH(int, answered);
    QFETCH(QString, line);
    QFETCH(QString, meaning);
    ElementReadiness readiness;
    readiness.letter = letter;
    readiness.examDate = examDate;
    readiness.probability = probability;
    readiness.percent = ReadinessPercent(probability);
    readiness.expectedScore = expected;
    readiness.examSize = 35;
    readiness.passMark = 26;
    if (atPace >= 0)
        readiness.chanceAtPace = atPace;
    readiness.pace = pace;
    QCOMPARE(ReadinessLine(readiness, answered), line);
    QCOMPARE(ReadinessMeaning(examDate), meaning);
}

void TestLearnWindow::whyLine_data()
{
    using Kind = QuestionReason::Kind;
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("line");
    QTest::newRow("new") << int(Kind::New) << 268 << "New question: 268 of 409 not yet seen.";
    QTest::newRow("wrong today") << int(Kind::ReviewWrong) << 0 << "Review: answered wrong today.";
    QTest::newRow("wrong yesterday") << int(Kind::ReviewWrong) << 1 << "Review: answered wrong yesterday.";
    QTest::newRow("wrong 3 days ago") << int(Kind::ReviewWrong) << 3 << "Review: answered wrong 3 days ago.";
    QTest::newRow("right 12 days ago") << int(Kind::ReviewRight) << 12 << "Review: answered right 12 days ago.";
    QTest::newRow("missed, more left") << int(Kind::Missed) << 11 << "Missed first: 11 more after this one.";
    QTest::newRow("missed, the last") << int(Kind::Missed) << 0 << "Missed first: no more after this one.";
}

void TestLearnWindow::whyLine()
{
    QFETCH(int, kind);
    QFETCH(int, count);
    QFETCH(QString, line);
    QuestionReason reason;
    reason.kind = static_cast<QuestionReason::Kind>(kind);
    reason.unseen = count;
    reason.questions = 409;
    reason.daysAgo = count;
    reason.missedLeft = count;
    QCOMPARE(WhyLine(reason), line);
}

void TestLearnWindow::missedFirstOnAndOffByItself()
{
    LearnSetup s;
    // Two of the four missed: N0A02 in a quiz, N0B01 in Learn; N0A01 right after a wrong answer.
    ProgressLog::append(s.pool.store()->db(),
                        {{"N0A02", At("2026-01-05T10:00:00Z"), AnswerMode::Quiz, false, digestOf("N0A02")},
                         {"N0B01", At("2026-01-05T10:01:00Z"), AnswerMode::Learn, false, digestOf("N0B01")},
                         {"N0A01", At("2026-01-05T10:02:00Z"), AnswerMode::Learn, false, digestOf("N0A01")},
                         {"N0A01", At("2026-01-05T10:03:00Z"), AnswerMode::Learn, true, digestOf("N0A01")}});
    LearnWindow &window = s.open();
    QCOMPARE(window.why->accessibleName(), QString("Why this question"));
    QVERIFY2(window.why->text().startsWith("New question: 1 of 4 not yet seen")
                 || QRegularExpression("^Review: answered (right|wrong) \\d+ days ago\\.$").match(window.why->text()).hasMatch(),
             qPrintable(window.why->text()));
    QCOMPARE(window.missedFirst->text(), QString("&Missed first (2)"));
    QCOMPARE(window.missedFirst->accessibleName(), QString("Missed first"));
    // Alt+M turns it on: the unanswered question gives way to the best missed one.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    press(&window, Qt::Key_M, Qt::AltModifier);
    QTRY_VERIFY(window.missedFirst->isChecked()); // a check box's shortcut clicks it a moment later
    QStringList asked{window.shown()->number};
    QVERIFY2(asked.back() == "N0A02" || asked.back() == "N0B01", qPrintable(asked.back()));
    QCOMPARE(window.why->text(), QString("Missed first: 1 more after this one."));
    window.choose(3);
    QCOMPARE(window.missedFirst->text(), QString("&Missed first (1)"));
    window.next();
    asked << window.shown()->number;
    QCOMPARE(QSet<QString>(asked.begin(), asked.end()), QSet<QString>({"N0A02", "N0B01"}));
    QCOMPARE(window.why->text(), QString("Missed first: no more after this one."));
    window.choose(3);
    QCOMPARE(window.missedFirst->text(), QString("&Missed first (0)"));
    // None left: it turns itself off and says so.
    window.next();
    QVERIFY(!window.missedFirst->isChecked());
    QCOMPARE(window.why->text(), QString("No missed questions left; back to the best next."));
    QVERIFY(window.shown());
    window.choose(1); // wrong: missed again, and the next question is asked as usual
    window.next();
    QVERIFY(!window.why->text().startsWith("Missed first"));
    QCOMPARE(window.missedFirst->text(), QString("&Missed first (1)"));
}

void TestLearnWindow::statusFollowsAnswersAndDate()
{
    LearnSetup s;
    ProgressLog::append(s.pool.store()->db(),
                        {{"N0B02", QDateTime::currentSecsSinceEpoch(), AnswerMode::Drill, true,
                          digestOf("N0B02")},
                         {"N0B02", At("2020-01-01T10:00:00Z"), AnswerMode::Quiz, true, digestOf("N0B02")}});
    LearnWindow &window = s.open();
    // Rows of any mode since midnight count; older ones do not.
    QCOMPARE(window.readiness->text(), ReadinessLine(s.guide->readiness("N"), 1));
    QVERIFY(window.readiness->text().startsWith("Pool N: about "));
    QVERIFY(window.readiness->text().endsWith("% likely to pass today \u00b7 1 answered today"));
    const int before = s.guide->readiness("N").percent;
    window.choose(3);
    QCOMPARE(window.readiness->text(), ReadinessLine(s.guide->readiness("N"), 2));
    window.next();
    window.choose(3);
    QCOMPARE(window.readiness->text(), ReadinessLine(s.guide->readiness("N"), 3));
    QVERIFY(s.guide->readiness("N").percent > before);
    const QDate date = QDate::currentDate().addDays(30);
    s.guide->setExamDate("N", date);
    window.refreshReadiness();
    QCOMPARE(s.guide->readiness("N").examDate, date);
    // No study in the week before today (its one answer was on 2020-01-01): today's answers are
    // the pace, as on a first day.
    QVERIFY2(window.readiness->text().startsWith(QString("Pool N, exam on %1: ").arg(date.toString(Qt::ISODate))),
             qPrintable(window.readiness->text()));
    QVERIFY2(window.readiness->text().contains("% likely to pass at 3 a day \u00b7 if you stopped today: "),
             qPrintable(window.readiness->text()));
    QVERIFY2(window.readiness->text().endsWith("% \u00b7 3 answered today"), qPrintable(window.readiness->text()));
    QCOMPARE(window.readiness->accessibleDescription(), window.readiness->text());
}

void TestLearnWindow::planAndExamDate()
{
    // Without an exam date the plan line asks for one; the date set in Learn (Alt+E, then Up for
    // today... a week on) is stored and the plan follows.
    LearnSetup s;
    ProgressLog::append(s.pool.store()->db(),
                        {{"N0A02", At("2026-01-05T10:00:00Z"), AnswerMode::Quiz, false, digestOf("N0A02")}});
    LearnWindow &window = s.open();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.plan->text(), QString("Set the date of your exam to see a plan to it."));
    QCOMPARE(window.plan->accessibleName(), QString("Plan"));
    QCOMPARE(window.missedFirst->accessibleName(), QString("Missed first"));
    QCOMPARE(window.missedFirst->accessibleDescription(), QString("1 missed question"));
    QVERIFY(!window.examDate->examDate().isValid());
    press(&window, Qt::Key_E, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), window.examDate);
    for (int i = 0; i < 8; ++i)
        press(&window, Qt::Key_Up);
    const QDate exam = window.examDate->today().addDays(7);
    QCOMPARE(s.guide->examDate("N"), exam);
    QVERIFY2(window.readiness->text().startsWith(QString("Pool N, exam on %1: ").arg(exam.toString(Qt::ISODate))),
             qPrintable(window.readiness->text()));
    // No study in the week before today: the plan counts today's answers.
    QCOMPARE(window.plan->text(), QString("Today: 0 answered; 3 new questions left; then reviews until the exam, in 7 days."));
    window.choose(3);
    // The first day's pace is its answers so far.
    QCOMPARE(window.plan->text(),
             QString("Today: 1 answered; 2 new questions left, about 2 days at your pace; then reviews until the exam, in 7 days."));
    QCOMPARE(window.missedFirst->accessibleDescription(), QString("1 missed question"));
}

void TestLearnWindow::bankChoicesInAFreshOrder()
{
    // A bank gives the right answer first ("A of ..."): Learn shows the four in an order drawn at
    // each showing, takes the keys and marks by the places shown, and stores the answer judged in
    // the bank's order.
    PoolFixture pool;
    for (int topic = 1; topic <= 4; ++topic) {
        for (int q = 1; q <= 3; ++q)
            pool.question(QStringLiteral("B-001-%1-%2").arg(topic, 3, 10, QLatin1Char('0')).arg(q, 3, 10, QLatin1Char('0')), "1");
    }
    WriteExamRules(pool.store()->db(), ExamRules::ised().rows());
    pool.enter();
    StudySession session(pool.store());
    SessionGuide guide(session);
    quint32 state = 1;
    guide.random = [&state](quint32 bound) { // a fixed sequence: the same test every run
        state = state * 1103515245u + 12345u;
        return (state >> 16) % bound;
    };
    LearnWindow window(guide, "B");
    window.show();
    QSet<int> places;
    QStringList orders;
    for (int n = 0; n < 12; ++n) {
        QVERIFY(window.shown());
        const QString number = window.shown()->number;
        int rightAt = 0;
        QString order;
        for (int i = 0; i < 4; ++i) {
            const QString caption = window.choices[i]->text();
            order += caption.mid(3, 1);
            if (caption.contains("A of " + number))
                rightAt = i + 1;
        }
        QVERIFY2(rightAt > 0, qPrintable(order));
        places.insert(rightAt);
        orders << order;
        const bool answerRight = n % 2 == 0;
        const int chosen = answerRight ? rightAt : rightAt % 4 + 1;
        press(&window, Qt::Key(Qt::Key_0 + chosen));
        QCOMPARE(window.feedback->text(), answerRight ? QString("Right.")
                                                      : QString("Wrong. The answer is %1.").arg(QChar('A' + rightAt - 1)));
        QVERIFY(window.choices[rightAt - 1]->text().endsWith(MarkSuffix(ChoiceMark::Right)));
        const std::vector<ProgressRow> rows = ProgressLog::read(pool.store()->db());
        QCOMPARE(rows.back().number, number);
        QCOMPARE(rows.back().correct, answerRight);
        window.next();
    }
    QCOMPARE(places.size(), 4); // the right one lands on each of A-D
    QVERIFY(QSet<QString>(orders.begin(), orders.end()).size() > 1);
}

void TestLearnWindow::poolThatCannotStore()
{
    LearnSetup s;
    LearnWindow &window = s.open();
    // Another program holds the pool for writing: reading goes on, the answer cannot be stored.
    SqliteDb other(s.pool.path(), SqliteDb::Mode::ReadWrite);
    other.exec("BEGIN IMMEDIATE");
    s.pool.store()->db().setBusyTimeout(10);
    QStringList feedbackAtMessage;
    s.dialogs.onMessage = [&](const QString &) { feedbackAtMessage << window.feedback->text(); };
    window.choose(3);
    // Said before the verdict, as the trainer says it, once.
    QCOMPARE(s.dialogs.messages.size(), 1);
    QVERIFY2(s.dialogs.messages.first().startsWith("Your answers cannot be saved in the pool right now: ")
                 && s.dialogs.messages.first().endsWith("saves them as soon as the pool takes them again."),
             qPrintable(s.dialogs.messages.first()));
    QCOMPARE(feedbackAtMessage, QStringList({QString()}));
    QCOMPARE(window.feedback->text(), QString("Right."));
    window.next();
    window.choose(1);
    QCOMPARE(s.dialogs.messages.size(), 1);
    QCOMPARE(int(s.session->kept().size()), 2);
    QCOMPARE(s.session->kept().front().mode, AnswerMode::Learn);
    QVERIFY(window.readiness->text().endsWith("2 answered today"));
    other.exec("ROLLBACK");
    // The pool takes them again: the next answer stores them first, in order.
    window.next();
    window.choose(1);
    QVERIFY(s.session->kept().empty());
    QCOMPARE(int(ProgressLog::read(s.pool.store()->db()).size()), 3);
    QCOMPARE(s.dialogs.messages.size(), 1);
}

void TestLearnWindow::figureOpensWhole()
{
    PoolFixture pool;
    pool.question("N0A01", "2");
    writePicture(pool.folder() + "/N-1.png", QSize(1200, 900));
    {
        SqliteDb db(pool.path(), SqliteDb::Mode::ReadWrite);
        CreateFiguresTable(db);
        AppendFigures(db, {{"N0A01", "N-1.png"}});
    }
    pool.store()->reloadOptionalTables();
    pool.enter();
    ScriptedDialogs dialogs;
    StudySession session(pool.store());
    SessionGuide guide(session);
    LearnWindow window(guide, "N");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.figure->isVisible());
    QCOMPARE(window.figure->picture().size(), QSize(1200, 900));
    // Scaled down to its room, aspect kept, never past its own size.
    const QSize shown = window.figure->shownSize();
    QVERIFY2(shown.width() <= window.figure->width() && shown.height() <= window.figure->height(),
             qPrintable(QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())));
    QVERIFY(shown.width() < 1200);
    QVERIFY(qAbs(shown.width() * 900 - shown.height() * 1200) <= 1200);
    QTest::mouseClick(window.figure, Qt::LeftButton);
    frmPicture *whole = window.figure->pictureWindow();
    QVERIFY(whole && whole->isVisible());
    QVERIFY(!whole->Image1->pixmap().isNull());
}

void TestLearnWindow::fromTheStudyMenu()
{
    TrainerFixture t;
    t.pool.question("T1A01", "1").question("G1A01", "1").question("G1A02", "1").question("T1A02", "1");
    frmMarro &form = t.start();
    QCOMPARE(form.Text1->text(), QString("T1A01"));
    // The current question's element is offered first.
    t.dialogs.choices << 0;
    form.Study->mnuStudyLearn->trigger();
    QCOMPARE(t.dialogs.offered.last(), QStringList({"Technician", "General"}));
    QCOMPARE(t.dialogs.offeredFirst.last(), 0);
    QCOMPARE(t.dialogs.choicePrompts.last(), QString("Which element do you want to learn?"));
    LearnWindow *learn = form.Study->learnWindow();
    QVERIFY(learn && learn->isVisible() && !learn->isModal());
    QCOMPARE(learn->windowTitle(), QString("Learn - Technician"));
    QVERIFY(learn->shown()->number.startsWith('T'));

    // One Learn window at a time: the same element comes back, another replaces it.
    form.Data1->FindFirst("GNumber", "G1A02");
    t.dialogs.choices << 1;
    form.Study->mnuStudyLearn->trigger();
    QCOMPARE(t.dialogs.offeredFirst.last(), 1);
    QCOMPARE(form.Study->learnWindow()->windowTitle(), QString("Learn - General"));
    LearnWindow *general = form.Study->learnWindow();
    t.dialogs.choices << 1;
    form.Study->mnuStudyLearn->trigger();
    QCOMPARE(form.Study->learnWindow(), general);
    const QWidgetList windows = QApplication::topLevelWidgets();
    QCOMPARE(std::count_if(windows.begin(), windows.end(),
                           [](QWidget *w) { return qobject_cast<LearnWindow *>(w) != nullptr; }),
             1);

    // Its answers are learn rows; the trainer stays as it was.
    general->choose(1);
    QCOMPARE(form.Text1->text(), QString("G1A02"));
    const std::vector<ProgressRow> rows = ProgressLog::read(t.pool.reopen()->db());
    QCOMPARE(int(rows.size()), 1);
    QCOMPARE(rows[0].mode, AnswerMode::Learn);
    QVERIFY(rows[0].correct);
}

// After an answer to a question without a hint, "Add a note..." stores what the student writes
// as the question's hint, under its number exactly as stored; from then on it shows after an
// answer, in Learn and in the trainer's hint box. A question with a hint offers no note.
void TestLearnWindow::ownNote_data()
{
    QTest::addColumn<QString>("stored");  // the question's number as table pool holds it
    QTest::addColumn<QString>("hintGN");  // a hint there before, under this number; none when empty
    QTest::addColumn<QString>("note");    // what the student writes; empty: Cancel
    QTest::addColumn<QStringList>("hints"); // table Hints afterwards, "GN|hints"
    QTest::newRow("written") << "T1A01" << "" << "Ohm: E = I x R" << QStringList{"T1A01|Ohm: E = I x R"};
    QTest::newRow("number stored with spaces")
        << " T1A01 " << "" << "Ohm: E = I x R" << QStringList{" T1A01 |Ohm: E = I x R"};
    QTest::newRow("cancelled") << "T1A01" << "" << "" << QStringList{};
    QTest::newRow("a hint there") << "T1A01" << "T1A01" << "" << QStringList{"T1A01|a hint of the pool"};
    QTest::newRow("a hint under the trimmed number")
        << " T1A01 " << "T1A01" << "" << QStringList{"T1A01|a hint of the pool"};
}

void TestLearnWindow::ownNote()
{
    QFETCH(QString, stored);
    QFETCH(QString, hintGN);
    QFETCH(QString, note);
    QFETCH(QStringList, hints);
    TrainerFixture t;
    t.pool.record({stored, "q of T1A01", "A of T1A01", "B of T1A01", "C of T1A01", "D of T1A01", "1"});
    if (!hintGN.isEmpty())
        t.pool.hint(hintGN, "a hint of the pool");
    frmMarro &form = t.start();
    form.Study->mnuStudyLearn->trigger();
    LearnWindow *learn = form.Study->learnWindow();
    QVERIFY(learn);
    QCOMPARE(learn->noteButton->accessibleName(), QString("Add a note..."));
    QCOMPARE(learn->noteButton->text().remove('&'), QString("Add a note..."));
    QVERIFY(learn->noteButton->isHidden()); // not before an answer
    learn->choose(2);
    const bool hadHint = !hintGN.isEmpty();
    QCOMPARE(learn->noteButton->isVisible(), !hadHint);
    if (hadHint) {
        QCOMPARE(learn->hint->text(), QString("Hint: a hint of the pool"));
    } else {
        t.dialogs.inputAnswers.enqueue(note);
        QTest::mouseClick(learn->noteButton, Qt::LeftButton);
        QCOMPARE(t.dialogs.inputPrompts,
                 QStringList{"Your note on question T1A01, shown after every answer to it from now on:"});
        QCOMPARE(learn->hint->isVisible(), !note.isEmpty());
        QCOMPARE(learn->noteButton->isVisible(), note.isEmpty());
        if (!note.isEmpty())
            QCOMPARE(learn->hint->text(), "Hint: " + note);
    }

    QStringList found;
    const auto pool = t.pool.reopen();
    for (std::int64_t rowid : pool->rowids(HintsTable()))
        found << pool->record(HintsTable(), rowid)->join('|');
    QCOMPARE(found, hints);

    // From now on: the trainer's hint box on the question, and Learn after the next answer.
    const QString shownHint = hadHint ? QString("a hint of the pool") : note;
    // The trainer finds a hint by the number as stored only.
    if (!hadHint || hintGN == stored) {
        QCOMPARE(form.Text10->text(), shownHint);
        QCOMPARE(form.Text10->isReadOnly(), shownHint.isEmpty());
    }
    learn->next();
    QCOMPARE(learn->shown()->number, QString("T1A01"));
    learn->choose(1);
    QCOMPARE(learn->hint->text(), shownHint.isEmpty() ? QString() : "Hint: " + shownHint);
    QCOMPARE(learn->noteButton->isVisible(), shownHint.isEmpty());
    QVERIFY(t.dialogs.messages.isEmpty());
}

QTEST_MAIN(TestLearnWindow)
#include "tst_learnwindow.moc"
