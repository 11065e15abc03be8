/*
 * A practice-exam window with two stacked pages. The question page shows one question at a time
 * with four radio choices, and the result page shows the score line, a table by subelement and the
 * missed questions. m_chosen holds one choice per question, 0 for none, and the button group
 * writes the choice for m_current into it; keys 1-4 and A-D go through choose() to the same
 * buttons. finish() asks for confirmation while questions are unanswered, then scores the exam
 * once, shows the result and hands the log rows to onFinished. studyMissed hands the missed
 * numbers to onStudyMissed; both callbacks may be unset.
 */
#include "study/examwindow.h"

#include "platform/guarded.h"
#include "study/studydialogs.h"
#include "study/engine.h"
#include "study/studyrules.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace corvane {

namespace {

QString letterOf(int choice)
{
    // 1 to 4 give "A" to "D"; anything else gives an empty string.
    return choice >= 1 && choice <= 4 ? QString(QChar(QLatin1Char('A').unicode() + choice - 1)) : QString();
}

QString choiceText(const ExamQuestion &question, int choice)
{
    // 0 (no answer) and a right answer of 0 (the field marks none) both read "none".
    if (choice < 1 || choice > 4)
        return QStringLiteral("none");
    // value() gives an empty string where the question has fewer choices than `choice`.
    return QStringLiteral("%1. %2").arg(letterOf(choice), question.choices.value(choice - 1).trimmed());
}

QTableWidget *table(QWidget *parent, const QString &name, const QStringList &headings)
{
    // A read-only table with no rows; the name serves as both object name and accessible name.
    auto *widget = new QTableWidget(0, static_cast<int>(headings.size()), parent);
    widget->setObjectName(name);
    widget->setAccessibleName(name);
    widget->setHorizontalHeaderLabels(headings);
    widget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    widget->verticalHeader()->hide();
    widget->horizontalHeader()->setStretchLastSection(true);
    return widget;
}

void setRow(QTableWidget *widget, int row, const QStringList &cells)
{
    for (int column = 0; column < cells.size(); ++column)
        widget->setItem(row, column, new QTableWidgetItem(cells.at(column)));
}

} // namespace

int ChoiceOfKey(int key)
{
    // The key codes of 1 to 4, and of A to D, are consecutive, so Key_3 and Key_C both give 3; any
    // other key gives 0.
    if (key >= Qt::Key_1 && key <= Qt::Key_4)
        return key - Qt::Key_1 + 1;
    if (key >= Qt::Key_A && key <= Qt::Key_D)
        return key - Qt::Key_A + 1;
    return 0;
}

ExamWindow::ExamWindow(Exam exam, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_exam(std::move(exam))
    , m_chosen(m_exam.questions.size(), 0)
{
    setObjectName(QStringLiteral("ExamWindow"));
    setWindowTitle(QStringLiteral("Practice Exam - ") + ElementName(m_exam.letter));
    m_pages = new QStackedWidget(this);
    auto *questionPage = new QWidget(m_pages);
    auto *resultPage = new QWidget(m_pages);
    buildQuestionPage(questionPage);
    buildResultPage(resultPage);
    // Page 0 holds the questions and page 1 the result, the index showResult switches to.
    m_pages->addWidget(questionPage);
    m_pages->addWidget(resultPage);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    resize(640, 480);
    // With no questions none is shown, and m_current keeps its initial value.
    if (!m_exam.questions.empty())
        showQuestion(0);
}

void ExamWindow::buildQuestionPage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    position = new QLabel(page);
    position->setObjectName(QStringLiteral("position"));
    number = new QLabel(page);
    number->setObjectName(QStringLiteral("number"));
    question = new QLabel(page);
    question->setObjectName(QStringLiteral("question"));
    question->setWordWrap(true);
    question->setTextFormat(Qt::PlainText);
    figure = new QLabel(page);
    figure->setObjectName(QStringLiteral("figure"));
    figure->setAccessibleName(QStringLiteral("Figure"));
    figure->hide();
    auto *heading = new QHBoxLayout;
    heading->addWidget(position);
    heading->addStretch();
    heading->addWidget(number);
    layout->addLayout(heading);
    layout->addWidget(question);
    layout->addWidget(figure, 0, Qt::AlignHCenter);
    // Button ids 1 to 4 are the choice numbers, so idClicked's id goes straight into m_chosen.
    m_group = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        choices[i] = new QRadioButton(page);
        choices[i]->setObjectName(QStringLiteral("choice") + letterOf(i + 1));
        m_group->addButton(choices[i], i + 1);
        layout->addWidget(choices[i]);
    }
    layout->addStretch();
    auto *buttons = new QHBoxLayout;
    previousButton = new QPushButton(QStringLiteral("&Previous"), page);
    nextButton = new QPushButton(QStringLiteral("&Next"), page);
    finishButton = new QPushButton(QStringLiteral("&Finish"), page);
    previousButton->setObjectName(QStringLiteral("previous"));
    nextButton->setObjectName(QStringLiteral("next"));
    finishButton->setObjectName(QStringLiteral("finish"));
    previousButton->setAccessibleName(QStringLiteral("Previous question"));
    nextButton->setAccessibleName(QStringLiteral("Next question"));
    finishButton->setAccessibleName(QStringLiteral("Finish the exam"));
    buttons->addWidget(previousButton);
    buttons->addWidget(nextButton);
    buttons->addStretch();
    buttons->addWidget(finishButton);
    layout->addLayout(buttons);

    // The index comes from m_current, so a click always records the choice for the question on
    // screen.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { m_chosen[size_t(m_current)] = id; });
    connect(previousButton, &QPushButton::clicked, this, Guarded([this](bool) { previous(); }));
    connect(nextButton, &QPushButton::clicked, this, Guarded([this](bool) { next(); }));
    connect(finishButton, &QPushButton::clicked, this, Guarded([this](bool) { finish(); }));
}

void ExamWindow::buildResultPage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    resultLine = new QLabel(page);
    resultLine->setObjectName(QStringLiteral("resultLine"));
    resultLine->setWordWrap(true);
    // Focusable, so that a screen reader reads it when the result comes up.
    resultLine->setFocusPolicy(Qt::StrongFocus);
    resultLine->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    QFont bold = resultLine->font();
    bold.setBold(true);
    resultLine->setFont(bold);
    layout->addWidget(resultLine);
    auto *partsLabel = new QLabel(QStringLiteral("By subelement:"), page);
    subelements = table(page, QStringLiteral("Subelements"), {QStringLiteral("Subelement"),
                                                               QStringLiteral("Right"), QStringLiteral("Asked")});
    // The buddy lets each label's mnemonic and a screen reader lead to its table.
    partsLabel->setBuddy(subelements);
    layout->addWidget(partsLabel);
    layout->addWidget(subelements, 1);
    auto *missedLabel = new QLabel(QStringLiteral("Missed questions:"), page);
    missed = table(page, QStringLiteral("Missed questions"),
                   {QStringLiteral("Question"), QStringLiteral("Your answer"), QStringLiteral("Right answer")});
    missedLabel->setBuddy(missed);
    layout->addWidget(missedLabel);
    layout->addWidget(missed, 2);
    auto *buttons = new QHBoxLayout;
    studyMissedButton = new QPushButton(QStringLiteral("&Study the Missed Questions"), page);
    studyMissedButton->setObjectName(QStringLiteral("studyMissed"));
    studyMissedButton->setAccessibleName(QStringLiteral("Study the Missed Questions"));
    closeButton = new QPushButton(QStringLiteral("&Close"), page);
    closeButton->setObjectName(QStringLiteral("close"));
    closeButton->setAccessibleName(QStringLiteral("Close"));
    buttons->addWidget(studyMissedButton);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    connect(studyMissedButton, &QPushButton::clicked, this, Guarded([this](bool) { studyMissed(); }));
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
}

void ExamWindow::showQuestion(int index)
{
    // An index out of range does nothing, so previous on the first question and next on the last
    // leave the page as it is.
    if (index < 0 || index >= static_cast<int>(m_exam.questions.size()))
        return;
    m_current = index;
    const ExamQuestion &shown = m_exam.questions[size_t(index)];
    const int count = static_cast<int>(m_exam.questions.size());
    position->setText(QStringLiteral("Question %1 of %2").arg(index + 1).arg(count));
    number->setText(shown.number);
    number->setAccessibleName(QStringLiteral("Question number ") + shown.number);
    question->setText(shown.question.trimmed());
    question->setAccessibleName(shown.question.trimmed());
    // A non-empty figure is loaded as an image file; an empty one or a failed load gives a null
    // pixmap and hides the label.
    const QPixmap picture = shown.figure.isEmpty() ? QPixmap() : QPixmap(shown.figure);
    figure->setPixmap(picture);
    figure->setVisible(!picture.isNull());
    // No button checked for a question not answered yet.
    m_group->setExclusive(false);
    for (int i = 0; i < 4; ++i) {
        const QString text = choiceText(shown, i + 1);
        // '&' is doubled so that text in a choice is not taken as a shortcut mnemonic; the
        // accessible name keeps the plain text.
        choices[i]->setText(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
        choices[i]->setAccessibleName(text);
        choices[i]->setChecked(m_chosen[size_t(index)] == i + 1);
    }
    // Exclusivity returns only after the buttons are set, since an exclusive group cannot have
    // every button unchecked.
    m_group->setExclusive(true);
    previousButton->setEnabled(index > 0);
    nextButton->setEnabled(index + 1 < count);
}

void ExamWindow::choose(int choice)
{
    // Once finished, keys no longer change answers; click() emits idClicked, so m_chosen updates
    // just as with the mouse.
    if (m_finished || choice < 1 || choice > 4)
        return;
    choices[choice - 1]->click();
}

void ExamWindow::previous()
{
    showQuestion(m_current - 1);
}

void ExamWindow::next()
{
    showQuestion(m_current + 1);
}

void ExamWindow::finish()
{
    if (m_finished)
        return;
    const auto unanswered = std::count(m_chosen.begin(), m_chosen.end(), 0);
    if (unanswered > 0) {
        const QString prompt = unanswered == 1
                                   ? QStringLiteral("1 question is not answered. Finish the exam anyway?")
                                   : QStringLiteral("%1 questions are not answered. Finish the exam anyway?")
                                         .arg(unanswered);
        // Declining leaves the exam open and unscored.
        if (!StudyDialogs::current().confirm(prompt))
            return;
    }
    // Set before scoring, so a second Finish does nothing and the rows reach onFinished only once.
    m_finished = true;
    const ExamResult result = ScoreExam(m_exam, m_chosen);
    showResult(result);
    if (onFinished)
        onFinished(ExamRows(m_exam, m_chosen, WallClockTimestamp()));
}

void ExamWindow::showResult(const ExamResult &result)
{
    resultLine->setText(ResultLine(result));
    resultLine->setAccessibleName(ResultLine(result));
    subelements->setRowCount(static_cast<int>(result.parts.size()));
    for (size_t i = 0; i < result.parts.size(); ++i) {
        const ExamResult::Part &part = result.parts[i];
        const auto title = m_exam.titles.find(part.subelement);
        // The title follows the code when one is known and not empty: code "T1" with title "X"
        // shows "T1 X"; otherwise only the code.
        const QString name = title == m_exam.titles.end() || title->second.isEmpty()
                                 ? part.subelement
                                 : part.subelement + QLatin1Char(' ') + title->second;
        setRow(subelements, static_cast<int>(i), {name, QString::number(part.right), QString::number(part.asked)});
    }
    subelements->resizeColumnToContents(0);
    missed->setRowCount(static_cast<int>(result.missed.size()));
    for (size_t i = 0; i < result.missed.size(); ++i) {
        const ExamResult::Miss &miss = result.missed[i];
        const ExamQuestion &q = m_exam.questions[size_t(miss.question)];
        setRow(missed, static_cast<int>(i),
               {q.number + QStringLiteral(": ") + q.question.trimmed(), choiceText(q, miss.chosen),
                choiceText(q, miss.right)});
    }
    missed->resizeColumnToContents(0);
    // Disabled when every question was right, since there is nothing to study.
    studyMissedButton->setEnabled(!result.missed.empty());
    m_pages->setCurrentIndex(1);
    resultLine->setFocus();
}

void ExamWindow::studyMissed()
{
    QStringList numbers;
    // Scores again rather than keeping the result; m_chosen is fixed after finish, so the misses
    // are the same ones that were shown.
    for (const ExamResult::Miss &miss : ScoreExam(m_exam, m_chosen).missed)
        numbers << m_exam.questions[size_t(miss.question)].number;
    if (onStudyMissed && !numbers.isEmpty())
        onStudyMissed(numbers);
}

void ExamWindow::keyPressEvent(QKeyEvent *event)
{
    // Any modifier other than the keypad's disables the shortcut, so keypad digits choose but
    // Ctrl+A does not; keys not taken go on to QWidget.
    const int choice = event->modifiers() & ~Qt::KeypadModifier ? 0 : ChoiceOfKey(event->key());
    if (choice && !m_finished) {
        choose(choice);
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace corvane
