/*
 * Shows one question of an element at a time and takes its answer by click or key. next() chooses
 * what to show: first the numbers given to askFirst while the guide still finds them missed, then
 * a missed question if Missed first is checked, otherwise the guide's next question. showQuestion
 * resets the whole screen; choose stores the answer through the guide before it marks the places
 * shown. refreshReadiness redraws the readiness, plan, notice, exam date and missed count after
 * each answer or date change. A nonzero m_chosen is what makes a question answered, and the keys,
 * Next and Add a note all depend on it.
 */
#include "studywindows/learnwindow.h"

#include "core/runtimeerror.h"
#include "platform/label.h"
#include "platform/dialogs.h"
#include "platform/guarded.h"
#include "studywindows/answerkeys.h"
#include "studywindows/choicebutton.h"
#include "studywindows/examwindow.h"
#include "studywindows/figureview.h"
#include "studywindows/instantbutton.h"
#include "studywindows/questionarea.h"
#include "study/readiness.h"
#include "study/studyrules.h"
#include "studywindows/windowplacement.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

// What the window shows, on the log when asked (QT_LOGGING_RULES="corvane.learn.info=true"):
// what a test of the real window waits for.
Q_LOGGING_CATEGORY(lcLearn, "corvane.learn", QtWarningMsg)

namespace {

QString letterOf(int choice)
{
    // Maps 1 to A, 2 to B, 3 to C and 4 to D; there is no range check, so callers pass 1 to 4.
    return QString(QChar(QLatin1Char('A').unicode() + choice - 1));
}

// A line a screen reader reads by its name and its text.
QLabel *namedLine(const QString &name, QWidget *parent)
{
    auto *label = PlainLabel(parent);
    // The object name is the lowercased name, so "Feedback" is found as "feedback"; the
    // constructor overrides it for the why line.
    label->setObjectName(name.toLower());
    label->setAccessibleName(name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void setLine(QLabel *label, const QString &text)
{
    label->setText(text);
    // The text is also set as the accessible description, so a screen reader reads the line's
    // current content alongside its name.
    label->setAccessibleDescription(text);
}

} // namespace

LearnWindow::LearnWindow(StudyGuide &guide, const QString &letter, QWidget *parent, bool missedFirstOn)
    : QWidget(parent, Qt::Window)
    , m_guide(guide)
    , m_letter(letter)
{
    setObjectName(QStringLiteral("LearnWindow"));
    setWindowTitle(QStringLiteral("Learn - ") + ElementName(letter));
    auto *outer = new QVBoxLayout(this);

    number = PlainLabel(this);
    number->setObjectName(QStringLiteral("number"));
    QFont bold = number->font();
    bold.setBold(true);
    number->setFont(bold);
    outer->addWidget(number);
    why = namedLine(QStringLiteral("Why this question"), this);
    why->setObjectName(QStringLiteral("why"));
    outer->addWidget(why);

    m_area = new QuestionArea(this);
    question = m_area->question;
    // Focused when a question shows, so that a screen reader reads it first.
    question->setFocusPolicy(Qt::StrongFocus);
    figure = m_area->figure;
    QWidget *content = m_area->widget();
    // Four buttons: button i answers place i+1 as shown, and choose maps that place back to the
    // pool's order.
    for (int i = 0; i < 4; ++i) {
        choices[i] = new ChoiceButton(content);
        choices[i]->setObjectName(QStringLiteral("choice") + letterOf(i + 1));
        m_area->addRow(choices[i]);
        connect(choices[i], &QPushButton::clicked, this, Guarded([this, i](bool) { choose(i + 1); }));
    }
    feedback = namedLine(QStringLiteral("Feedback"), content);
    feedback->setFont(bold);
    m_area->addRow(feedback);
    hint = namedLine(QStringLiteral("Hint"), content);
    // The hint line stays hidden until an answer brings a hint.
    hint->hide();
    m_area->addRow(hint);
    outer->addWidget(m_area, 1);

    readiness = namedLine(QStringLiteral("Readiness"), this);
    outer->addWidget(readiness);
    plan = namedLine(QStringLiteral("Plan"), this);
    outer->addWidget(plan);
    notice = namedLine(QStringLiteral("Notice"), this);
    notice->hide();
    outer->addWidget(notice);
    auto *dateRow = new QHBoxLayout;
    auto *dateLabel = PlainLabel(QStringLiteral("&Exam date:"), this);
    examDate = new ExamDateEdit(this);
    examDate->setObjectName(QStringLiteral("examDate"));
    examDate->setAccessibleName(QStringLiteral("Exam date"));
    // The date field's today comes from the guide's clock, so the check against past dates agrees
    // with the guide's time.
    examDate->setClock(Clock([&guide] { return guide.now(); }));
    examDate->setExamDate(m_guide.examDate(letter));
    dateLabel->setBuddy(examDate);
    dateRow->addWidget(dateLabel);
    dateRow->addWidget(examDate);
    dateRow->addStretch();
    outer->addLayout(dateRow);
    connect(examDate, &ExamDateEdit::examDateChanged, this,
            Guarded([this](const QDate &chosen) { examDateChosen(chosen); }));
    auto *buttons = new QHBoxLayout;
    nextButton =
        new InstantButton(QStringLiteral("&Next"), QStringLiteral("next"), QStringLiteral("Next question"), this);
    closeButton = new InstantButton(QStringLiteral("&Close"), QStringLiteral("close"), QStringLiteral("Close"), this);
    noteButton = new InstantButton(QStringLiteral("&Add a note..."), QStringLiteral("addNote"),
                                   QStringLiteral("Add a note..."), this);
    // Add a note appears only after an answer to a question that has no hint, and only when
    // storeNote is set.
    noteButton->hide();
    missedFirst = new QCheckBox(this);
    missedFirst->setObjectName(QStringLiteral("missedFirst"));
    missedFirst->setAccessibleName(QStringLiteral("Missed first"));
    // This is checked before the toggled connection below is made, so the starting state does not
    // run setMissedFirst.
    missedFirst->setChecked(missedFirstOn);
    buttons->addWidget(missedFirst);
    buttons->addWidget(noteButton);
    buttons->addStretch();
    buttons->addWidget(nextButton);
    buttons->addWidget(closeButton);
    outer->addLayout(buttons);

    connect(nextButton, &QPushButton::clicked, this, Guarded([this](bool) { next(); }));
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(noteButton, &QPushButton::clicked, this, Guarded([this](bool) { addNote(); }));
    connect(missedFirst, &QCheckBox::toggled, this, Guarded([this](bool on) { setMissedFirst(on); }));

    PlaceStudyWindow(this, QSize(760, 680));
    // next() needs every control built because it shows the first question; refreshReadiness then
    // fills the lines below the question.
    next();
    refreshReadiness();
}

void LearnWindow::askFirst(const QStringList &numbers)
{
    // This replaces any earlier list. An answered question stays on screen, and the list is used
    // when Next is pressed.
    m_first = numbers;
    if (!isAnswered())
        next();
}

void LearnWindow::next()
{
    // The number shown is passed to the guide as `after`; it is an empty string when nothing is
    // shown.
    const QString after = m_shown ? m_shown->number : QString();
    if (!m_first.isEmpty()) {
        if (std::optional<LearnQuestion> missed = m_guide.nextMissedAmong(m_letter, m_first, after)) {
            // Each number is removed once it is shown, so the why line counts the questions still
            // ahead: with three numbers listed, the first one shown says "2 more after this one".
            m_first.removeAll(missed->number);
            missed->why = m_first.isEmpty()
                              ? QStringLiteral("Missed in the practice exam: the last of them; then Missed first.")
                              : QStringLiteral("Missed in the practice exam: %1 more after this one.").arg(m_first.size());
            showQuestion(*missed);
            return;
        }
        // None of the list is still missed, so the list is dropped and the choice falls through to
        // Missed first or the usual order.
        m_first.clear();
    }
    if (missedFirst->isChecked()) {
        if (std::optional<LearnQuestion> missed = m_guide.nextMissed(m_letter, after)) {
            showQuestion(*missed);
            return;
        }
        // None left: the box turns itself off and Learn goes back to the best next.
        const QSignalBlocker quiet(missedFirst);
        missedFirst->setChecked(false);
        if (std::optional<LearnQuestion> coming = m_guide.nextQuestion(m_letter, after)) {
            coming->why = NoMissedLeftLine();
            showQuestion(*coming);
        } else {
            showNothing();
        }
        return;
    }
    if (std::optional<LearnQuestion> coming = m_guide.nextQuestion(m_letter, after))
        showQuestion(*coming);
    else
        showNothing();
}

void LearnWindow::setMissedFirst(bool on)
{
    // A direct call only sets the box and returns; toggled then calls this again with the box
    // matching `on`, and only that second call acts.
    if (missedFirst->isChecked() != on) {
        missedFirst->setChecked(on); // comes back here through toggled
        return;
    }
    qCInfo(lcLearn, "learn: missed first %s", on ? "on" : "off");
    // An answered question stays until Next; an unanswered one is replaced at once by a missed
    // question.
    if (on && !isAnswered())
        next();
    refreshMissed();
}

void LearnWindow::refreshMissed()
{
    const int count = m_guide.missedCount(m_letter);
    missedFirst->setText(QStringLiteral("&Missed first (%1)").arg(count));
    // The name stays "Missed first"; the count reaches a screen reader as its description.
    missedFirst->setAccessibleDescription(count == 1 ? QStringLiteral("1 missed question")
                                                     : QStringLiteral("%1 missed questions").arg(count));
}

void LearnWindow::examDateChosen(const QDate &date)
{
    // An invalid date means "no exam date" and goes through. A valid date before the field's today
    // is refused, and the field returns to the stored date.
    if (date.isValid() && date < examDate->today()) {
        examDate->setExamDate(m_guide.examDate(m_letter));
        MsgBox(QStringLiteral("The exam date %1 is before today. Choose today or a later day, or \"No exam date\".")
                   .arg(date.toString(Qt::ISODate)));
        return;
    }
    // If the guide refuses the date, the field returns to the stored date and the readiness is
    // left as it was.
    try {
        m_guide.setExamDate(m_letter, date);
    } catch (const RuntimeError &error) {
        examDate->setExamDate(m_guide.examDate(m_letter));
        MsgBox(error.message());
        return;
    }
    qCInfo(lcLearn, "learn: exam date %s", date.isValid() ? qUtf8Printable(date.toString(Qt::ISODate)) : "none");
    refreshReadiness();
    qCInfo(lcLearn, "learn: plan %s", qUtf8Printable(plan->text()));
}

void LearnWindow::showNothing()
{
    // With m_shown empty and m_chosen 0, choose and addNote do nothing and Next stays disabled, so
    // only the check box, the date and Close still act.
    m_shown.reset();
    m_chosen = 0;
    number->clear();
    number->setAccessibleName(QString());
    setLine(why, QString());
    question->setText(QStringLiteral("%1 has no question to learn: none has an answer marked 1 to 4.")
                          .arg(m_name.isEmpty() ? ElementName(m_letter) : m_name));
    question->setAccessibleName(question->text());
    m_area->setFigure(QString());
    for (ChoiceButton *choice : choices)
        choice->hide();
    setLine(feedback, QString());
    hint->hide();
    noteButton->hide();
    nextButton->setEnabled(false);
    qCInfo(lcLearn, "learn: nothing to show");
}

void LearnWindow::showQuestion(const LearnQuestion &shown)
{
    m_shown = shown;
    m_chosen = 0;
    number->setText(shown.number);
    number->setAccessibleName(QStringLiteral("Question number ") + shown.number);
    setLine(why, shown.why);
    question->setText(shown.question.trimmed());
    question->setAccessibleName(shown.question.trimmed());
    m_area->setFigure(shown.figure);
    for (int i = 0; i < 4; ++i) {
        // order maps each place shown to an index into shown.choices: with order {2,0,3,1}, place
        // A shows the pool's third choice. value() gives an empty text for a missing index.
        const QString text = shown.choices.value(shown.order[size_t(i)]).trimmed();
        choices[i]->show();
        // Focus, marks and captions are reset because the previous answer took the focus away and
        // marked every place.
        choices[i]->setFocusPolicy(Qt::StrongFocus);
        choices[i]->setMark(ChoiceMark::None);
        choices[i]->setCaption(QStringLiteral("%1. %2").arg(letterOf(i + 1), text));
        choices[i]->setAccessibleName(QStringLiteral("Answer %1: %2").arg(letterOf(i + 1), text));
    }
    setLine(feedback, QString());
    setLine(hint, QString());
    hint->hide();
    noteButton->hide();
    nextButton->setEnabled(false);
    m_area->scrollToTop();
    // The question takes focus so that a screen reader starts with it.
    question->setFocus();
    refreshMissed();
    qCInfo(lcLearn, "learn: showing %s", qUtf8Printable(shown.number));
    qCInfo(lcLearn, "learn: why %s", qUtf8Printable(shown.why));
}

void LearnWindow::choose(int choice)
{
    // Nothing happens when no question is shown, when it is already answered, or when the choice
    // is outside 1 to 4, so a second click or key is ignored.
    if (!m_shown || m_chosen != 0 || choice < 1 || choice > 4)
        return;
    // Stored before the verdict shows: a window closed right after the answer loses nothing.
    // The answer goes back in the pool's order; the marks and the letters are the places shown.
    const std::array<int, 4> &order = m_shown->order;
    // The guide receives the pool's 1-based choice: place 2 with order {2,0,3,1} sends 0+1 = 1.
    const LearnAnswer answer = m_guide.recordLearn(*m_shown, order[size_t(choice - 1)] + 1);
    // The right answer comes back in pool numbering and is found again among the places. With
    // order {2,0,3,1} and rightChoice 3, index 2 sits at position 0, so right is 1 (A). If it is
    // not in order, the pool number is used as the place.
    const auto rightAt = std::find(order.begin(), order.end(), answer.rightChoice - 1);
    const int right = rightAt == order.end() ? answer.rightChoice : int(rightAt - order.begin()) + 1;
    // This is set before the message box shows, so the question already counts as answered while
    // the box is up.
    m_chosen = choice;
    if (answer.message)
        MsgBox(*answer.message);
    for (int i = 0; i < 4; ++i) {
        // The right place is marked Right even when it is also the one chosen; Chosen marks only a
        // wrong pick.
        const ChoiceMark mark = i + 1 == right ? ChoiceMark::Right
                                : i + 1 == choice ? ChoiceMark::Chosen
                                                  : ChoiceMark::None;
        const QString text = m_shown->choices.value(order[size_t(i)]).trimmed();
        // Answered: a click on a choice neither answers nor takes the focus from Next.
        choices[i]->setFocusPolicy(Qt::NoFocus);
        choices[i]->setMark(mark);
        choices[i]->setCaption(QStringLiteral("%1. %2").arg(letterOf(i + 1), text) + MarkSuffix(mark));
        choices[i]->setAccessibleName(QStringLiteral("Answer %1: %2").arg(letterOf(i + 1), text) + MarkSuffix(mark));
    }
    setLine(feedback, answer.right ? QStringLiteral("Right.")
                                      : QStringLiteral("Wrong. The answer is %1.").arg(letterOf(right)));
    const QString hintText = m_shown->hint.trimmed();
    setLine(hint, hintText.isEmpty() ? QString() : QStringLiteral("Hint: ") + hintText);
    hint->setVisible(!hintText.isEmpty());
    noteButton->setVisible(hintText.isEmpty() && storeNote);
    refreshReadiness();
    nextButton->setEnabled(true);
    // Next takes the focus, so Return, Enter or Space then goes on to the next question.
    nextButton->setFocus();
    qCInfo(lcLearn, "learn: answered %s with %d: %s", qUtf8Printable(m_shown->number), choice,
           answer.right ? "right" : "wrong");
}

void LearnWindow::addNote()
{
    // Acts only on an answered question that has no hint and only when storeNote is set, which is
    // the same rule that shows the button.
    if (!m_shown || !isAnswered() || !storeNote || !m_shown->hint.trimmed().isEmpty())
        return;
    const QString note =
        InputText(QStringLiteral("Your note on question %1, shown after every answer to it from now on:").arg(m_shown->number));
    // A note that is empty or only blanks stores nothing.
    if (note.trimmed().isEmpty())
        return;
    // When storeNote returns false, m_shown keeps its empty hint, so the hint line stays hidden
    // and the note button stays visible.
    if (!storeNote(*m_shown, note))
        MsgBox(QStringLiteral("Question %1 has a hint by now; your note was not stored.").arg(m_shown->number));
    else
        m_shown->hint = note;
    const QString hintText = m_shown->hint.trimmed();
    setLine(hint, hintText.isEmpty() ? QString() : QStringLiteral("Hint: ") + hintText);
    hint->setVisible(!hintText.isEmpty());
    noteButton->setVisible(hintText.isEmpty());
    nextButton->setFocus();
    qCInfo(lcLearn, "learn: note on %s", qUtf8Printable(m_shown->number));
}

void LearnWindow::refreshReadiness()
{
    const ElementReadiness now = m_guide.readiness(m_letter);
    // The title takes the rules' element name the first time the guide gives one, and again
    // whenever it changes.
    if (!now.name.isEmpty() && now.name != m_name) {
        m_name = now.name;
        setWindowTitle(QStringLiteral("Learn - ") + m_name);
    }
    setLine(readiness, ReadinessLine(now, m_guide.answeredToday()));
    setLine(plan, PlanLine(now));
    // A new estimate of the memory that moves the chance by more than 5 points is said once.
    if (m_chance && now.chanceAtPace && now.estimate != m_estimate
        && std::abs(*now.chanceAtPace - *m_chance) > 0.05) {
        setLine(notice, QStringLiteral("Your answers so far changed the estimate of how well you remember: %1% "
                                       "became %2%.")
                            .arg(ReadinessPercent(*m_chance))
                            .arg(ReadinessPercent(*now.chanceAtPace)));
        notice->show();
        qCInfo(lcLearn, "learn: notice %s", qUtf8Printable(notice->text()));
    } else if (m_chance && now.chanceAtPace) {
        notice->hide();
    }
    m_chance = now.chanceAtPace;
    m_estimate = now.estimate;
    // A date field being edited keeps what is typed into it.
    if (!examDate->hasFocus())
        examDate->setExamDate(m_guide.examDate(m_letter));
    refreshMissed(); // answers from other windows count too
}

void LearnWindow::keyPressEvent(QKeyEvent *event)
{
    // Before an answer, any key that ChoiceOfKeyPress recognises answers the question.
    if (!isAnswered()) {
        if (const int choice = ChoiceOfKeyPress(*event)) {
            Guarded([this, choice] { choose(choice); })();
            return;
        }
    }
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    const bool goOn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    // After an answer, a plain Return, Enter or Space goes on, but not an auto-repeat, so a held
    // key cannot skip through questions.
    if (plain && goOn && isAnswered() && !event->isAutoRepeat()) {
        Guarded([this] { next(); })();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace corvane
