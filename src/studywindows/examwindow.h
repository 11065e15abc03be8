#pragma once

#include "study/exam.h"

#include <QWidget>

#include <functional>
#include <vector>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;

namespace corvane {

// A practice exam: one question at a time, nothing judged until Finish, then the result with
// the subelements and the missed questions.
class ExamWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ExamWindow(Exam exam, QWidget *parent = nullptr);

    // Called once at Finish with the log rows of the answered questions.
    std::function<void(const std::vector<ProgressRow> &)> onFinished;
    // Called by "Study the Missed Questions" with their numbers, in exam order.
    std::function<void(const QStringList &)> onStudyMissed;

    const Exam &exam() const { return m_exam; }
    int current() const { return m_current; }
    const std::vector<int> &chosen() const { return m_chosen; }
    bool isFinished() const { return m_finished; }

    void showQuestion(int index);
    void choose(int choice); // 1-4, as the student does
    void previous();
    void next();
    void finish();
    void studyMissed();

    // Controls, for the keyboard and the tests.
    QLabel *position = nullptr; // "Question 3 of 35"
    QLabel *number = nullptr;
    QLabel *question = nullptr;
    QLabel *figure = nullptr;
    QRadioButton *choices[4] = {};
    QPushButton *previousButton = nullptr, *nextButton = nullptr, *finishButton = nullptr;
    QLabel *resultLine = nullptr;
    QTableWidget *subelements = nullptr;
    QTableWidget *missed = nullptr;
    QPushButton *studyMissedButton = nullptr, *closeButton = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildQuestionPage(QWidget *page);
    void buildResultPage(QWidget *page);
    void showResult(const ExamResult &result);

    Exam m_exam;
    std::vector<int> m_chosen;
    int m_current = 0;
    bool m_finished = false;
    QStackedWidget *m_pages = nullptr;
    QButtonGroup *m_group = nullptr;
};

} // namespace corvane
