// The practice exam and progress windows driven through their widgets from the trainer's Study
// menu: a whole exam answered k right, its result, its log rows, the missed questions, and the
// progress window.

#include "data/datacontrol.h"
#include "support/logtime.h"
#include "study/engine.h"
#include "studywindows/examwindow.h"
#include "study/progresslog.h"
#include "studywindows/learnwindow.h"
#include "studywindows/progresswindow.h"
#include "study/studymodel.h"
#include "study/studysession.h"
#include "support/trainerfixture.h"
#include "trainer/trainerstudy.h"

#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QHeaderView>
#include <QComboBox>
#include <QLabel>
#include <QLineSeries>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QCheckBox>
#include <QTest>

using namespace corvane;
using corvane::test::TrainerFixture;

namespace {

QString groupCode(const QString &letter, int group)
{
    return letter + QString::number(group / 10) + QChar(QLatin1Char('A').unicode() + group % 10);
}

// `groups` groups of two questions; the answer of every question is C (3).
void addElement(TrainerFixture &t, const QString &letter, int groups)
{
    for (int g = 0; g < groups; ++g) {
        t.pool.question(groupCode(letter, g) + QStringLiteral("01"), QStringLiteral("3"));
        t.pool.question(groupCode(letter, g) + QStringLiteral("02"), QStringLiteral("3"));
    }
}

QStringList tableRows(const QTableWidget *table)
{
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells << table->item(row, column)->text();
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows;
}

} // namespace

class TestExamWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wholeExam_data();
    void wholeExam();
    void learnMissedAsksTheExamsFirst();
    void unansweredAreConfirmed();
    void closedUnfinished_data();
    void closedUnfinished();
    void chooseTheElement();
    void keysAndNavigation();
    void keyboardActsAtOnce_data();
    void keyboardActsAtOnce();
    void elementOfferedFirst_data();
    void elementOfferedFirst();
    void resultPage();
    void reviewMissed();
    void progressWindow();
};

void TestExamWindow::wholeExam_data()
{
    QTest::addColumn<int>("right");
    QTest::addColumn<QString>("line");
    QTest::newRow("all right") << 35 << "You answered 35 of 35 correctly: passed (26 needed).";
    QTest::newRow("just passed") << 26 << "You answered 26 of 35 correctly: passed (26 needed).";
    QTest::newRow("one short") << 25 << "You answered 25 of 35 correctly: not passed (26 needed).";
    QTest::newRow("none right") << 0 << "You answered 0 of 35 correctly: not passed (26 needed).";
}

void TestExamWindow::wholeExam()
{
    QFETCH(int, right);
    QFETCH(QString, line);
    TrainerFixture t;
    addElement(t, "T", 35);
    frmMarro &form = t.start();
    form.Study->random = [](quint32 bound) { return bound - 1; }; // the second of each group
    form.Study->mnuStudyExam->trigger();
    ExamWindow *exam = form.Study->examWindow();
    QVERIFY(exam);
    QVERIFY(t.dialogs.choicePrompts.isEmpty()); // one element: nothing to ask
    QCOMPARE(exam->windowTitle(), QString("Practice Exam - Technician"));

    // The first `right` questions get C, the rest B, clicked as the student does.
    for (int i = 0; i < 35; ++i) {
        QCOMPARE(exam->position->text(), QStringLiteral("Question %1 of 35").arg(i + 1));
        const QString number = groupCode("T", i) + "02";
        QCOMPARE(exam->number->text(), number);
        QCOMPARE(exam->question->text(), "q of " + number);
        QCOMPARE(exam->choices[0]->text(), "A. A of " + number);
        QCOMPARE(exam->choices[3]->accessibleName(), "D. D of " + number);
        QRadioButton *choice = exam->choices[i < right ? 2 : 1];
        QTest::mouseClick(choice, Qt::LeftButton, {}, QPoint(8, choice->height() / 2)); // on the circle
        if (i < 34)
            QTest::mouseClick(exam->nextButton, Qt::LeftButton);
    }
    QVERIFY(!exam->nextButton->isEnabled());
    QVERIFY2(ProgressLog::read(t.pool.reopen()->db()).empty(), "nothing is written before Finish");
    QTest::mouseClick(exam->finishButton, Qt::LeftButton);
    QVERIFY(t.dialogs.questions.isEmpty()); // all answered: no question asked

    QCOMPARE(exam->resultLine->text(), line);
    QCOMPARE(exam->resultLine->accessibleName(), line);
    // Subelements T0 (groups 0-9), T1, T2 and T3 (groups 30-34); right answers come first.
    const QStringList titles{"T0 RF Safety", "T1 Commission's Rules", "T2 Operating Procedures",
                             "T3 Radio Wave Propagation"};
    QStringList parts;
    for (int s = 0; s < 4; ++s) {
        const int asked = s < 3 ? 10 : 5;
        const int rightHere = std::clamp(right - s * 10, 0, asked);
        parts << QStringLiteral("%1 | %2 | %3").arg(titles.at(s)).arg(rightHere).arg(asked);
    }
    QCOMPARE(tableRows(exam->subelements), parts);
    QCOMPARE(exam->missed->rowCount(), 35 - right);
    if (right < 35) {
        const QString first = groupCode("T", right) + "02";
        QCOMPARE(tableRows(exam->missed).first(),
                 QStringLiteral("%1: q of %1 | B. B of %1 | C. C of %1").arg(first));
    }

    // One exam row for each question, right as answered, digest of the question as stored.
    const std::vector<ProgressRow> rows = ProgressLog::read(t.pool.reopen()->db());
    QCOMPARE(int(rows.size()), 35);
    for (int i = 0; i < 35; ++i) {
        const QString number = groupCode("T", i) + "02";
        QCOMPARE(rows[size_t(i)].number, number);
        QCOMPARE(rows[size_t(i)].mode, AnswerMode::Exam);
        QCOMPARE(rows[size_t(i)].correct, i < right);
        QCOMPARE(rows[size_t(i)].digest,
                 QuestionDigest({number, "q of " + number, "A of " + number, "B of " + number,
                                 "C of " + number, "D of " + number, "3"}));
        QCOMPARE(rows[size_t(i)].at, rows[0].at);
    }

    // The missed questions go to the Missed list, and the trainer shows the first.
    QCOMPARE(exam->studyMissedButton->isEnabled(), right < 35);
    if (right < 35) {
        QTest::mouseClick(exam->studyMissedButton, Qt::LeftButton);
        QStringList missed;
        for (int i = 0; i < form.Combo2->count(); ++i)
            missed << form.Combo2->itemText(i);
        QCOMPARE(missed.size(), 35 - right);
        QCOMPARE(missed.first(), groupCode("T", right) + "02");
        QCOMPARE(form.Combo2->currentText(), QString("Missed"));
        QCOMPARE(form.Text1->text(), groupCode("T", right) + "02");
    }

    // Learn the Missed Questions: Learn on the element with Missed first on, asking one of them.
    QCOMPARE(exam->learnMissedButton->isEnabled(), right < 35);
    if (right < 35) {
        QTest::mouseClick(exam->learnMissedButton, Qt::LeftButton);
        LearnWindow *learn = form.Study->learnWindow();
        QVERIFY(learn && learn->isVisible());
        QCOMPARE(learn->letter(), QString("T"));
        QVERIFY(learn->missedFirst->isChecked());
        QCOMPARE(learn->missedFirst->text(), QStringLiteral("&Missed first (%1)").arg(35 - right));
        QVERIFY(learn->shown());
        QStringList missedNumbers;
        for (int i = right; i < 35; ++i)
            missedNumbers << groupCode("T", i) + "02";
        QVERIFY2(missedNumbers.contains(learn->shown()->number), qPrintable(learn->shown()->number));
        // The exam's misses first, each said as such.
        QCOMPARE(learn->why->text(), 35 - right > 1 ? QStringLiteral("Missed in the practice exam: %1 more after this one.")
                                                          .arg(34 - right)
                                                    : QStringLiteral("Missed in the practice exam: the last of them; then "
                                                                     "Missed first."));
    }
}

void TestExamWindow::learnMissedAsksTheExamsFirst()
{
    // Ten older misses, then an exam with six: Learn the Missed Questions asks the six first.
    TrainerFixture t;
    addElement(t, "T", 35);
    std::vector<ProgressRow> older;
    const qint64 weekAgo = QDateTime::currentSecsSinceEpoch() - 7 * 86400;
    for (int i = 0; i < 10; ++i) {
        const QString number = groupCode("T", i) + "01";
        const QString digest = QuestionDigest({number, "q of " + number, "A of " + number, "B of " + number,
                                               "C of " + number, "D of " + number, "3"});
        older.push_back({number, weekAgo + i, AnswerMode::Learn, false, digest});
    }
    ProgressLog::append(t.pool.store()->db(), older);
    frmMarro &form = t.start();
    form.Study->random = [](quint32 bound) { return bound - 1; }; // the second of each group
    form.Study->mnuStudyExam->trigger();
    ExamWindow *exam = form.Study->examWindow();
    QStringList examMisses;
    for (int i = 0; i < 35; ++i) {
        const bool wrong = i % 6 == 0; // six of them
        if (wrong)
            examMisses << groupCode("T", i) + "02";
        exam->choose(wrong ? 2 : 3);
        if (i < 34)
            QTest::mouseClick(exam->nextButton, Qt::LeftButton);
    }
    QTest::mouseClick(exam->finishButton, Qt::LeftButton);
    QTest::mouseClick(exam->learnMissedButton, Qt::LeftButton);
    LearnWindow *learn = form.Study->learnWindow();
    QVERIFY(learn);
    QStringList asked;
    for (int i = 0; i < 8; ++i) {
        QVERIFY(learn->shown());
        asked << learn->shown()->number;
        learn->choose(3); // right: no longer missed
        learn->next();
    }
    QStringList firstSix = asked.mid(0, 6);
    std::sort(firstSix.begin(), firstSix.end());
    QCOMPARE(firstSix, examMisses);
    // Then Missed first goes on with the older misses.
    QVERIFY2(asked.at(6).endsWith("01"), qPrintable(asked.join(' ')));
    QVERIFY(learn->missedFirst->isChecked());
}

void TestExamWindow::unansweredAreConfirmed()
{
    TrainerFixture t;
    addElement(t, "N", 3);
    frmMarro &form = t.start();
    form.Study->random = [](quint32) { return 0u; };
    form.Study->mnuStudyExam->trigger();
    ExamWindow *exam = form.Study->examWindow();
    exam->choose(3);
    t.dialogs.questionAnswers << false << true;
    exam->finishButton->click();
    QCOMPARE(t.dialogs.questions, QStringList({"2 questions are not answered. Finish the exam anyway?"}));
    QVERIFY(!exam->isFinished());
    QVERIFY(ProgressLog::read(t.pool.reopen()->db()).empty());
    exam->finishButton->click();
    QVERIFY(exam->isFinished());
    QCOMPARE(exam->resultLine->text(), QString("You answered 1 of 3 correctly: not passed (3 needed)."));
    QCOMPARE(tableRows(exam->missed), QStringList({"N0B01: q of N0B01 | none | C. C of N0B01",
                                                   "N0C01: q of N0C01 | none | C. C of N0C01"}));
    // Only the answered question leaves a row.
    const std::vector<ProgressRow> rows = ProgressLog::read(t.pool.reopen()->db());
    QCOMPARE(int(rows.size()), 1);
    QCOMPARE(rows[0].number, QString("N0A01"));
}

// An exam closed before Finish, by its close box, Escape, the trainer's Exit or another exam, asks
// what becomes of its answers: kept, they are stored as Finish stores them (exam rows, which count
// as answers of the student's own); dropped, none; Cancel leaves the exam open and the trainer
// running.
void TestExamWindow::closedUnfinished_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answered"); // of the three questions, the first ones
    QTest::addColumn<bool>("finished");
    QTest::addColumn<int>("button");   // 0 keep, 1 drop, 2 cancel
    QTest::addColumn<int>("stored");   // log rows afterwards
    QTest::newRow("close box, kept") << "close box" << 2 << false << 0 << 2;
    QTest::newRow("close box, dropped") << "close box" << 2 << false << 1 << 0;
    QTest::newRow("close box, cancelled") << "close box" << 2 << false << 2 << 0;
    QTest::newRow("Escape, kept") << "Escape" << 1 << false << 0 << 1;
    QTest::newRow("Escape, cancelled") << "Escape" << 2 << false << 2 << 0;
    QTest::newRow("File > Exit, kept") << "Exit" << 2 << false << 0 << 2;
    QTest::newRow("File > Exit, dropped") << "Exit" << 2 << false << 1 << 0;
    QTest::newRow("File > Exit, cancelled") << "Exit" << 2 << false << 2 << 0;
    QTest::newRow("another exam, kept") << "another exam" << 2 << false << 0 << 2;
    QTest::newRow("another exam, cancelled") << "another exam" << 2 << false << 2 << 0;
    QTest::newRow("nothing answered: nothing to ask") << "close box" << 0 << false << -1 << 0;
    QTest::newRow("finished: nothing to ask") << "Escape" << 3 << true << -1 << 3;
    QTest::newRow("finished, File > Exit") << "Exit" << 3 << true << -1 << 3;
}

void TestExamWindow::closedUnfinished()
{
    QFETCH(QString, how);
    QFETCH(int, answered);
    QFETCH(bool, finished);
    QFETCH(int, button);
    QFETCH(int, stored);
    TrainerFixture t;
    addElement(t, "N", 3);
    frmMarro &form = t.start();
    form.Study->random = [](quint32) { return 0u; };
    form.Study->mnuStudyExam->trigger();
    QPointer<ExamWindow> exam = form.Study->examWindow();
    QVERIFY(exam && exam->isVisible());
    for (int i = 0; i < answered; ++i) {
        exam->showQuestion(i);
        exam->choose(i == 0 ? 3 : 2); // the first right, the others wrong
    }
    if (finished)
        exam->finishButton->click();
    if (button >= 0)
        t.dialogs.buttonAnswers << button;

    if (how == "close box") {
        exam->close();
    } else if (how == "Escape") {
        // From the focused choice, as the student presses it.
        exam->choices[0]->setFocus();
        QTest::keyClick(finished ? static_cast<QWidget *>(exam->resultLine) : exam->choices[0], Qt::Key_Escape);
    } else if (how == "Exit") {
        form.mnuFileExit->trigger();
    } else {
        form.Study->mnuStudyExam->trigger();
    }

    const bool asked = button >= 0;
    if (asked) {
        QCOMPARE(t.dialogs.questions,
                 QStringList{QStringLiteral("This practice exam is not finished: you answered %1 of 3 questions. "
                                            "Keep your answers as study answers? They count in your progress, "
                                            "without an exam result. Or drop them, and nothing of this exam is "
                                            "saved.")
                                 .arg(answered)});
        // Keeping is the default, Cancel what Escape gives.
        QCOMPARE(t.dialogs.buttons.first(), (QStringList{"&Keep Answers", "&Drop Answers", "&Cancel"}));
    } else {
        QVERIFY2(t.dialogs.questions.isEmpty(), qPrintable(t.dialogs.questions.join(" | ")));
    }
    const bool cancelled = button == 2;
    if (how == "another exam") {
        // The new exam takes the old one's place, or the old one stays as it was.
        QCOMPARE(form.Study->examWindow() == exam, cancelled);
        QVERIFY(form.Study->examWindow()->isVisible());
    }
    if (exam)
        QCOMPARE(exam->isVisible(), cancelled);
    else
        QVERIFY(how == "another exam" && !cancelled);
    if (how == "Exit")
        QCOMPARE(t.ended, cancelled ? 0 : 1);
    const std::vector<ProgressRow> rows = ProgressLog::read(t.pool.reopen()->db());
    QCOMPARE(int(rows.size()), stored);
    for (int i = 0; i < stored; ++i) {
        QCOMPARE(rows[size_t(i)].mode, AnswerMode::Exam);
        QCOMPARE(rows[size_t(i)].number, groupCode("N", i) + "01");
        QCOMPARE(rows[size_t(i)].correct, i == 0);
    }
    if (cancelled) {
        // The exam goes on where it was, and asks again next time.
        QVERIFY(!exam->isFinished());
        t.dialogs.buttonAnswers << 1;
        exam->close();
        QCOMPARE(t.dialogs.questions.size(), 2);
        QVERIFY(!exam->isVisible());
    }
    // Asked once: closing again (or the trainer's Exit after the close box) asks nothing more.
    if (exam && !cancelled) {
        exam->close();
        QCOMPARE(t.dialogs.questions.size(), asked ? 1 : 0);
    }
    QCOMPARE(int(ProgressLog::read(t.pool.reopen()->db()).size()), stored);
}

void TestExamWindow::chooseTheElement()
{
    TrainerFixture t;
    addElement(t, "E", 2);
    addElement(t, "G", 2);
    addElement(t, "N", 2);
    frmMarro &form = t.start();
    t.dialogs.choices << -1 << 1;
    form.Study->mnuStudyExam->trigger(); // cancelled
    QVERIFY(!form.Study->examWindow());
    form.Study->mnuStudyExam->trigger();
    QCOMPARE(t.dialogs.offered.last(), QStringList({"General", "Amateur Extra", "Pool N"}));
    QVERIFY(form.Study->examWindow());
    QCOMPARE(form.Study->examWindow()->windowTitle(), QString("Practice Exam - Amateur Extra"));
    QCOMPARE(form.Study->examWindow()->position->text(), QString("Question 1 of 2"));
}

void TestExamWindow::keysAndNavigation()
{
    TrainerFixture t;
    addElement(t, "N", 3);
    frmMarro &form = t.start();
    form.Study->random = [](quint32) { return 0u; };
    form.Study->mnuStudyExam->trigger();
    ExamWindow *exam = form.Study->examWindow();
    exam->show();
    QVERIFY(QTest::qWaitForWindowActive(exam));
    QVERIFY(!exam->previousButton->isEnabled());
    QTest::keyClick(exam, Qt::Key_2);
    QVERIFY(exam->choices[1]->isChecked());
    QTest::keyClick(exam, Qt::Key_D);
    QVERIFY(exam->choices[3]->isChecked());
    QTest::mouseClick(exam->nextButton, Qt::LeftButton);
    // A question not answered shows no choice; going back shows the one made.
    for (QRadioButton *choice : exam->choices)
        QVERIFY(!choice->isChecked());
    exam->choices[0]->setFocus();
    QTest::keyClick(exam->choices[0], Qt::Key_C); // keys reach the window from a focused choice
    QVERIFY(exam->choices[2]->isChecked());
    QTest::mouseClick(exam->previousButton, Qt::LeftButton);
    QCOMPARE(exam->position->text(), QString("Question 1 of 3"));
    QVERIFY(exam->choices[3]->isChecked());
    QCOMPARE(exam->chosen(), (std::vector<int>{4, 3, 0}));
    for (QWidget *control : exam->findChildren<QWidget *>()) {
        if (!control->objectName().isEmpty() && !qobject_cast<QLabel *>(control)
            && (qobject_cast<QAbstractButton *>(control) || qobject_cast<QTableWidget *>(control)))
            QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
    }
}

void TestExamWindow::keyboardActsAtOnce_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("focus"); // the button with the focus, or empty
    QTest::addColumn<int>("landsOn");   // the question the next key answers
    QTest::newRow("Alt+N") << int(Qt::Key_N) << int(Qt::AltModifier) << "" << 2;
    QTest::newRow("Alt+P") << int(Qt::Key_P) << int(Qt::AltModifier) << "" << 0;
    QTest::newRow("Enter on Next") << int(Qt::Key_Return) << int(Qt::NoModifier) << "next" << 2;
    QTest::newRow("Space on Previous") << int(Qt::Key_Space) << int(Qt::NoModifier) << "previous" << 0;
}

// The key typed right after Next or Previous answers the question brought up, not the one left.
void TestExamWindow::keyboardActsAtOnce()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, focus);
    QFETCH(int, landsOn);
    TrainerFixture t;
    addElement(t, "N", 3);
    frmMarro &form = t.start();
    form.Study->random = [](quint32) { return 0u; };
    form.Study->mnuStudyExam->trigger();
    ExamWindow *exam = form.Study->examWindow();
    QVERIFY(QTest::qWaitForWindowActive(exam));
    exam->showQuestion(1);
    QWidget *target = exam;
    if (!focus.isEmpty()) {
        target = exam->findChild<QWidget *>(focus);
        target->setFocus();
    }
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_2);
    QCOMPARE(exam->current(), landsOn);
    std::vector<int> chosen(3, 0);
    chosen[size_t(landsOn)] = 2;
    QCOMPARE(exam->chosen(), chosen);
}

void TestExamWindow::elementOfferedFirst_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("offered");
    QTest::newRow("the first listed") << "G0A01" << 0;
    QTest::newRow("a later element") << "E0B02" << 1;
    QTest::newRow("the last element") << "N0A02" << 2;
}

void TestExamWindow::elementOfferedFirst()
{
    QFETCH(QString, current);
    QFETCH(int, offered);
    TrainerFixture t;
    addElement(t, "N", 2);
    addElement(t, "E", 2);
    addElement(t, "G", 2);
    frmMarro &form = t.start();
    form.Data1->FindFirst("GNumber", current);
    form.Study->mnuStudyExam->trigger(); // cancelled
    QCOMPARE(t.dialogs.offered.last(), QStringList({"General", "Amateur Extra", "Pool N"}));
    QCOMPARE(t.dialogs.offeredFirst.last(), offered);
}

// Finishes an exam of element N (three groups) with the choices given (0: none).
static ExamWindow *finishedExam(TrainerFixture &t, const std::vector<int> &choices)
{
    frmMarro &form = t.start();
    form.Study->random = [](quint32) { return 0u; };
    form.Study->mnuStudyExam->trigger();
    ExamWindow *exam = form.Study->examWindow();
    for (size_t i = 0; i < choices.size(); ++i) {
        exam->showQuestion(static_cast<int>(i));
        exam->choose(choices[i]);
    }
    exam->finishButton->click();
    return exam;
}

void TestExamWindow::resultPage()
{
    TrainerFixture t;
    // Long texts in every column.
    const QString words = QString("a long sentence that goes on and on ").repeated(6);
    for (int g = 0; g < 3; ++g) {
        const QString number = groupCode("N", g) + "01";
        t.pool.record({number, "q of " + number + " " + words, "A of " + number + " " + words,
                       "B of " + number + " " + words, "C of " + number + " " + words, "D of " + number, "3"});
    }
    ExamWindow *exam = finishedExam(t, {1, 3, 2});
    exam->show();
    QVERIFY(QTest::qWaitForWindowActive(exam));
    QVERIFY(exam->isFinished());
    // The result line takes the focus for a screen reader, with no caret to blink in it.
    QCOMPARE(QApplication::focusWidget(), exam->resultLine);
    QCOMPARE(exam->resultLine->textInteractionFlags(), Qt::TextInteractionFlags(Qt::NoTextInteraction));
    QCOMPARE(exam->resultLine->accessibleName(), QString("You answered 1 of 3 correctly: not passed (3 needed)."));
    QCOMPARE(exam->resultLine->accessibleDescription(), exam->resultLine->accessibleName());
    // Three columns in the window's width, long texts wrapped, each whole on hover.
    QTableWidget *missed = exam->missed;
    QCOMPARE(missed->rowCount(), 2);
    QVERIFY(missed->wordWrap());
    QCOMPARE(missed->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    int width = 0;
    for (int column = 0; column < 3; ++column) {
        QCOMPARE(missed->horizontalHeader()->sectionResizeMode(column), QHeaderView::Stretch);
        QVERIFY(missed->columnWidth(column) > missed->viewport()->width() / 5);
        width += missed->columnWidth(column);
        for (int row = 0; row < 2; ++row)
            QCOMPARE(missed->item(row, column)->toolTip(), missed->item(row, column)->text());
    }
    QVERIFY(width <= missed->viewport()->width());
    QVERIFY2(missed->rowHeight(0) > 2 * missed->fontMetrics().height(), "a long row wraps onto more lines");
    QVERIFY(missed->item(0, 1)->text().startsWith("A. A of N0A01"));
}

void TestExamWindow::reviewMissed()
{
    TrainerFixture t;
    addElement(t, "N", 3);
    t.dialogs.questionAnswers << true; // one question not answered
    ExamWindow *exam = finishedExam(t, {1, 3, 0});
    exam->show();
    QVERIFY(QTest::qWaitForWindowActive(exam));
    QTableWidget *missed = exam->missed;
    QCOMPARE(missed->rowCount(), 2);

    // Enter on a missed row: that question, read-only, the pick and the right answer marked.
    missed->setFocus();
    missed->setCurrentCell(0, 0);
    QTest::keyClick(missed, Qt::Key_Return);
    QVERIFY(exam->isReviewing());
    QCOMPARE(exam->number->text(), QString("N0A01"));
    QCOMPARE(exam->choices[0]->accessibleName(), QString("A. A of N0A01 (your answer)"));
    QCOMPARE(exam->choices[2]->accessibleName(), QString("C. C of N0A01 (right answer)"));
    QCOMPARE(exam->choices[1]->accessibleName(), QString("B. B of N0A01"));
    QCOMPARE(exam->choices[0]->mark(), ChoiceMark::Chosen);
    QCOMPARE(exam->choices[2]->mark(), ChoiceMark::Right);
    QVERIFY(exam->choices[0]->isChecked());
    QVERIFY(exam->backButton->isVisible());
    QCOMPARE(exam->backButton->accessibleName(), QString("Back to Results"));
    QVERIFY(!exam->nextButton->isVisible() && !exam->finishButton->isVisible());
    // Nothing changes an answer of a finished exam.
    QTest::keyClick(exam, Qt::Key_2);
    QTest::mouseClick(exam->choices[1], Qt::LeftButton);
    QCOMPARE(exam->chosen(), (std::vector<int>{1, 3, 0}));

    // Back to Results returns; a double-click shows the unanswered one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::AltModifier);
    QVERIFY(!exam->isReviewing());
    QVERIFY(exam->resultLine->isVisible());
    QCOMPARE(QApplication::focusWidget(), missed);
    const QRect cell = missed->visualRect(missed->model()->index(1, 1));
    // As a mouse does it: a click, then the second press that makes it double.
    QTest::mouseClick(missed->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(missed->viewport(), Qt::LeftButton, {}, cell.center());
    QVERIFY(exam->isReviewing());
    QCOMPARE(exam->number->text(), QString("N0C01"));
    QCOMPARE(exam->choices[2]->accessibleName(), QString("C. C of N0C01 (right answer)"));
    for (int i : {0, 1, 3})
        QCOMPARE(exam->choices[i]->mark(), ChoiceMark::None);
    QTest::keyClick(exam, Qt::Key_Escape);
    QVERIFY(!exam->isReviewing());
    // The log holds the exam's rows once, whatever was looked at again.
    QCOMPARE(int(ProgressLog::read(t.pool.reopen()->db()).size()), 2);
}

void TestExamWindow::progressWindow()
{
    qputenv("TZ", "UTC");
    // Noon of the second day of answers, whenever the test runs.
    TrainerFixture t;
    addElement(t, "N", 2);
    addElement(t, "T", 2);
    frmMarro &form = t.start();
    form.Study->setClock(Clock::fixed(QDateTime(QDate(2026, 12, 2), QTime(12, 0), Qt::UTC).toSecsSinceEpoch()));
    {
        const auto store = t.pool.reopen();
        const auto digest = [](const QString &number) {
            return QuestionDigest({number, "q of " + number, "A of " + number, "B of " + number,
                                   "C of " + number, "D of " + number, "3"});
        };
        ProgressLog::append(store->db(), {{"N0A01", At("2026-12-01T10:00:00Z"), AnswerMode::Quiz, true, digest("N0A01")},
                                          {"N0B01", At("2026-12-02T10:00:00Z"), AnswerMode::Exam, true, digest("N0B01")},
                                          {"N0B02", At("2026-12-02T11:00:00Z"), AnswerMode::Quiz, true, digest("N0B02")}});
    }
    form.Study->mnuStudyProgress->trigger();
    ProgressWindow *progress = form.Study->progressWindow();
    QVERIFY(progress && progress->isVisible());
    QCOMPARE(progress->summaries.size(), size_t(2));
    // Three right first answers: g = (3 + 7) / (3 + 28) = 0.32 for a question never answered,
    // so T's two groups give 0.32^2. A question seen but forgotten falls back on the prior's 0.25
    // (no later review yet). N0A: N0A01 a day ago, N0A02 never; N0B both an hour or two ago:
    // (0.95 + 0.05 * 0.25 + 0.32) / 2 * 0.997 (R a day after a right answer about 0.95).
    QCOMPARE(progress->summaries[0]->accessibleName(),
             QString("Technician (T): 10% likely to pass today; 0 of 4 questions known; 2 of 2 needed"));
    QCOMPARE(progress->summaries[1]->accessibleName(),
             QString("Pool N (N): 64% likely to pass today; 3 of 4 questions known; 2 of 2 needed"));
    QCOMPARE(progress->bars.size(), size_t(2));
    QCOMPARE(progress->bars[1]->accessibleName(), QString("N0 RF Safety: 3 of 4 known"));
    QCOMPARE(progress->bars[1]->value(), 3);
    QCOMPARE(progress->bars[1]->maximum(), 4);

    auto *chart = qobject_cast<QChartView *>(progress->chart);
    QVERIFY(chart);
    const QList<QAbstractSeries *> series = chart->chart()->series();
    QCOMPARE(series.size(), 2); // N, the element answered in, and its pass mark
    QCOMPARE(series[0]->name(), QString("Pool N (N)"));
    QCOMPARE(series[1]->name(), QString("Pool N pass mark (2)"));
    QList<qreal> pool;
    for (const QPointF &point : static_cast<QLineSeries *>(series[0])->points())
        pool << point.y();
    // Right answers expected: day 1, N0A at 0.65 and N0B at g; day 2, now, as the model says.
    const StudyModel &model = form.Study->session()->model();
    QCOMPARE(pool.size(), 2);
    QVERIFY2(qAbs(pool[0] - (0.65 + 0.32)) < 0.01, qPrintable(QString::number(pool[0])));
    QVERIFY(qAbs(pool[1] - model.expectedScore(model.elementIndex("N")).expected) < 1e-9);

    // An answer in the trainer updates the open window.
    form.Data1->FindFirst("GNumber", "N0A02");
    form.Label10_Click();
    QCOMPARE(form.Study->progressWindow()->summaries[1]->accessibleName(),
             QString("Pool N (N): 97% likely to pass today; 4 of 4 questions known; 2 of 2 needed"));
}

QTEST_MAIN(TestExamWindow)
#include "tst_examwindow.moc"
