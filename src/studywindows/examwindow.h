#pragma once

#include "core/clock.h"
#include "studywindows/choiceradio.h"
#include "study/exam.h"
#include "studywindows/figureview.h"
#include "studywindows/instantbutton.h"

#include <QWidget>

#include <functional>
#include <vector>

class QButtonGroup;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace corvane {

class QuestionArea;

// A practice exam: one question at a time, nothing judged until Finish, then the result with
// the subelements and the missed questions, each of which can be looked at again. Closed
// unfinished (the close box, Escape, a new exam, the trainer's Exit), it asks what becomes of
// the answers.
class ExamWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ExamWindow(Exam exam, QWidget *parent = nullptr);

    // Called once with the log rows of the answered questions: at Finish, or when the student
    // keeps the answers of an exam closed unfinished.
    std::function<void(const std::vector<ProgressRow> &)> onFinished;
    // When the exam's answers were given: the study engine's clock.
    Clock clock;
    // Called by "Study the Missed Questions" with their numbers, in exam order.
    std::function<void(const QStringList &)> onStudyMissed;
    // Called by "Learn the Missed Questions" with the exam's element letter and its missed
    // questions' numbers.
    std::function<void(const QString &, const QStringList &)> onLearnMissed;

    const Exam &exam() const { return m_exam; }
    int current() const { return m_current; }
    const std::vector<int> &chosen() const { return m_chosen; }
    bool isFinished() const { return m_finished; }
    // Whether a missed question is shown again after the result.
    bool isReviewing() const { return m_reviewing; }

    void showQuestion(int index);
    void choose(int choice); // 1-4, as the student does
    void previous();
    void next();
    void finish();
    void studyMissed();
    void learnMissed();
    // Shows a missed question of the result (its row) read-only, the pick and the right answer
    // marked; backToResults() returns.
    void review(int missedRow);
    void backToResults();
    // Whether the window may close now: an unfinished exam with answers asks to keep them as
    // study answers (handed to onFinished, as Finish does), to drop them, or to stay open.
    bool mayClose();
    // Keeps the answers of an unfinished exam without asking, as "Keep Answers" does: for a program
    // that must end while nobody can be asked.
    void keepUnfinished();

    // Controls, for the keyboard and the tests.
    QLabel *position = nullptr; // "Question 3 of 35"
    QLabel *number = nullptr;
    QLabel *question = nullptr;
    FigureView *figure = nullptr;
    ChoiceRadio *choices[4] = {};
    InstantButton *previousButton = nullptr, *nextButton = nullptr, *finishButton = nullptr;
    InstantButton *backButton = nullptr; // "Back to Results", while reviewing
    QLabel *resultLine = nullptr;
    QTableWidget *subelements = nullptr;
    QTableWidget *missed = nullptr;
    InstantButton *studyMissedButton = nullptr, *closeButton = nullptr;
    InstantButton *learnMissedButton = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildQuestionPage(QWidget *page);
    void buildResultPage(QWidget *page);
    void showResult(const ExamResult &result);
    void setReviewing(bool reviewing);

    Exam m_exam;
    std::vector<int> m_chosen;
    int m_current = 0;
    bool m_finished = false;
    bool m_settled = false; // the answers of an unfinished exam were kept or dropped
    bool m_reviewing = false;
    std::vector<int> m_missedQuestions; // exam index of each row of the missed table
    QStackedWidget *m_pages = nullptr;
    QButtonGroup *m_group = nullptr;
    QuestionArea *m_area = nullptr;
};

} // namespace corvane
