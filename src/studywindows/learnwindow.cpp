#include "studywindows/learnwindow.h"

#include "platform/label.h"

#include "platform/dialogs.h"
#include "platform/guarded.h"
#include "studywindows/answerkeys.h"
#include "studywindows/choicebutton.h"
#include "studywindows/examwindow.h"
#include "studywindows/figureview.h"
#include "studywindows/instantbutton.h"
#include "studywindows/questionarea.h"
#include "study/studyrules.h"
#include "studywindows/windowplacement.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

// What the window shows, on the log when asked (QT_LOGGING_RULES="corvane.learn.info=true"):
// what a test of the real window waits for.
Q_LOGGING_CATEGORY(lcLearn, "corvane.learn", QtWarningMsg)

namespace {

QString letterOf(int choice)
{
    return QString(QChar(QLatin1Char('A').unicode() + choice - 1));
}

// A line a screen reader reads by its name and its text.
QLabel *namedLine(const QString &name, QWidget *parent)
{
    auto *label = PlainLabel(parent);
    label->setObjectName(name.toLower());
    label->setAccessibleName(name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void setLine(QLabel *label, const QString &text)
{
    label->setText(text);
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
    hint->hide();
    m_area->addRow(hint);
    outer->addWidget(m_area, 1);

    readiness = namedLine(QStringLiteral("Readiness"), this);
    outer->addWidget(readiness);
    auto *buttons = new QHBoxLayout;
    nextButton =
        new InstantButton(QStringLiteral("&Next"), QStringLiteral("next"), QStringLiteral("Next question"), this);
    closeButton = new InstantButton(QStringLiteral("&Close"), QStringLiteral("close"), QStringLiteral("Close"), this);
    noteButton = new InstantButton(QStringLiteral("&Add a note..."), QStringLiteral("addNote"),
                                   QStringLiteral("Add a note..."), this);
    noteButton->hide();
    missedFirst = new QCheckBox(this);
    missedFirst->setObjectName(QStringLiteral("missedFirst"));
    missedFirst->setAccessibleName(QStringLiteral("Missed first"));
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
    next();
    refreshReadiness();
}

void LearnWindow::next()
{
    const QString after = m_shown ? m_shown->number : QString();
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
    if (missedFirst->isChecked() != on) {
        missedFirst->setChecked(on); // comes back here through toggled
        return;
    }
    qCInfo(lcLearn, "learn: missed first %s", on ? "on" : "off");
    if (on && !isAnswered())
        next();
    refreshMissed();
}

void LearnWindow::refreshMissed()
{
    missedFirst->setText(QStringLiteral("&Missed first (%1)").arg(m_guide.missedCount(m_letter)));
}

void LearnWindow::showNothing()
{
    m_shown.reset();
    m_chosen = 0;
    number->clear();
    number->setAccessibleName(QString());
    setLine(why, QString());
    question->setText(QStringLiteral("%1 has no question to learn: none has an answer marked 1 to 4.")
                          .arg(ElementName(m_letter)));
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
        const QString text = shown.choices.value(i).trimmed();
        choices[i]->show();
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
    question->setFocus();
    refreshMissed();
    qCInfo(lcLearn, "learn: showing %s", qUtf8Printable(shown.number));
    qCInfo(lcLearn, "learn: why %s", qUtf8Printable(shown.why));
}

void LearnWindow::choose(int choice)
{
    if (!m_shown || m_chosen != 0 || choice < 1 || choice > 4)
        return;
    // Stored before the verdict shows: a window closed right after the answer loses nothing.
    const LearnAnswer answer = m_guide.recordLearn(*m_shown, choice);
    const int right = answer.rightChoice;
    m_chosen = choice;
    if (answer.message)
        MsgBox(*answer.message);
    for (int i = 0; i < 4; ++i) {
        const ChoiceMark mark = i + 1 == right ? ChoiceMark::Right
                                : i + 1 == choice ? ChoiceMark::Chosen
                                                  : ChoiceMark::None;
        const QString text = m_shown->choices.value(i).trimmed();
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
    nextButton->setFocus();
    qCInfo(lcLearn, "learn: answered %s with %d: %s", qUtf8Printable(m_shown->number), choice,
           answer.right ? "right" : "wrong");
}

void LearnWindow::addNote()
{
    if (!m_shown || !isAnswered() || !storeNote || !m_shown->hint.trimmed().isEmpty())
        return;
    const QString note =
        InputText(QStringLiteral("Your note on question %1, shown after every answer to it from now on:").arg(m_shown->number));
    if (note.trimmed().isEmpty())
        return;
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
    setLine(readiness, ReadinessLine(m_guide.readiness(m_letter), m_guide.answeredToday()));
    refreshMissed(); // answers from other windows count too
}

void LearnWindow::keyPressEvent(QKeyEvent *event)
{
    if (!isAnswered()) {
        if (const int choice = ChoiceOfKeyPress(*event)) {
            Guarded([this, choice] { choose(choice); })();
            return;
        }
    }
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    const bool goOn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    if (plain && goOn && isAnswered() && !event->isAutoRepeat()) {
        Guarded([this] { next(); })();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace corvane
