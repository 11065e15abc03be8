#pragma once

#include "studywindows/choicebutton.h"
#include "studywindows/examdateedit.h"
#include "studywindows/figureview.h"
#include "studywindows/instantbutton.h"
#include "study/studyguide.h"

#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace corvane {

class QuestionArea;

// Study > Learn...: one question at a time of one element, the one the guide says to answer
// now. An answer is judged at once, stored as a learn row before the verdict shows, and then
// the right choice, the student's pick and the hint are shown until the student goes on.
class LearnWindow : public QWidget
{
    Q_OBJECT
public:
    // `missedFirst`: Missed first is on from the start.
    LearnWindow(StudyGuide &guide, const QString &letter, QWidget *parent = nullptr, bool missedFirst = false);

    const QString &letter() const { return m_letter; }
    // The question on screen; nothing when the element has none to ask.
    const std::optional<LearnQuestion> &shown() const { return m_shown; }
    bool isAnswered() const { return m_chosen != 0; }

    // Asks the guide for the next question and shows it.
    void next();
    void showQuestion(const LearnQuestion &question);
    void choose(int choice); // 1-4, as the student does; once per question
    void refreshReadiness();
    // Turns Missed first on or off, as its check box does: on, an unanswered question gives way
    // to the best missed one.
    void setMissedFirst(bool on);
    // Asks these questions first (a practice exam's misses), the best first while they are still
    // missed, then goes on with Missed first on.
    void askFirst(const QStringList &numbers);
    // Asks for the student's note on the question answered, which has no hint, and stores it
    // through storeNote; the note then shows as its hint.
    void addNote();

    // Stores a note as the hint of a question that has none; false when nothing was stored (it
    // has a hint by now). Without it the window offers no note.
    std::function<bool(const LearnQuestion &, const QString &)> storeNote;

    // Controls, for the keyboard and the tests.
    QLabel *number = nullptr;
    QLabel *why = nullptr; // why this question, before the answer
    QCheckBox *missedFirst = nullptr; // "Missed first (12)"
    QLabel *question = nullptr;
    FigureView *figure = nullptr;
    ChoiceButton *choices[4] = {};
    QLabel *feedback = nullptr;
    QLabel *hint = nullptr;
    QLabel *readiness = nullptr;
    QLabel *plan = nullptr;   // the plan to the exam (PlanLine)
    QLabel *notice = nullptr; // once, when a new estimate of the memory moved the chance
    ExamDateEdit *examDate = nullptr;
    InstantButton *nextButton = nullptr;
    InstantButton *noteButton = nullptr; // "Add a note...", after an answer to a question without a hint
    QPushButton *closeButton = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showNothing();
    void refreshMissed();
    void examDateChosen(const QDate &date);

    StudyGuide &m_guide;
    QString m_letter;
    QString m_name; // as the pool's rules name the element, once read
    std::optional<LearnQuestion> m_shown;
    QStringList m_first; // asked first, while missed
    std::optional<double> m_chance; // the chance last shown, and of which estimate
    quint64 m_estimate = 0;
    int m_chosen = 0;
    QuestionArea *m_area = nullptr;
};

} // namespace corvane
