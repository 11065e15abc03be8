/*
 * Runs a practice exam in a two-page stack: page 0 shows one question with four radio choices and
 * navigation, and page 1 shows the score by subelement and a table of missed questions. m_chosen
 * holds one entry per question, 0 for unanswered and 1-4 for the pick. The button group writes it,
 * and scoring, close handling and the log rows read it. finish() scores with ScoreExam, fills the
 * result page and hands ExamRows to onFinished. Closing before the end goes through mayClose(),
 * where m_settled records that the answers were kept or dropped. After the result, review() reuses
 * the question page read-only with marks.
 */
#include "studywindows/examwindow.h"

#include "platform/label.h"

#include "study/answerrules.h"

#include "core/text.h"
#include "platform/guarded.h"
#include "studywindows/answerkeys.h"
#include "studywindows/choiceradio.h"
#include "studywindows/figureview.h"
#include "studywindows/instantbutton.h"
#include "studywindows/questionarea.h"
#include "platform/dialogs.h"
#include "study/engine.h"
#include "study/studyrules.h"
#include "studywindows/windowplacement.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QLoggingCategory>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace corvane {

// What the window shows, on the log when asked (QT_LOGGING_RULES="corvane.exam.info=true"):
// what a test of the real window waits for.
Q_LOGGING_CATEGORY(lcExam, "corvane.exam", QtWarningMsg)

namespace {

// Maps 1-4 to letters by offset from 'A': 3 gives 'A' + 2, that is "C". Any other value gives an
// empty string.
QString letterOf(int choice)
{
    return choice >= 1 && choice <= 4 ? QString(QChar(QLatin1Char('A').unicode() + choice - 1)) : QString();
}

// Choice is 1-based; 0, the unanswered value of m_chosen, shows as "none" in the missed table. For
// choice 2 the text is "B. " plus the second choice trimmed; value() gives an empty string if the
// list is shorter.
QString choiceText(const ExamQuestion &question, int choice)
{
    if (choice < 1 || choice > 4)
        return QStringLiteral("none");
    return QStringLiteral("%1. %2").arg(letterOf(choice), question.choices.value(choice - 1).trimmed());
}

// Builds a read-only table with zero rows that selects whole rows, one at a time; callers set the
// column resize modes and the row count.
QTableWidget *table(QWidget *parent, const QString &name, const QStringList &headings)
{
    auto *widget = new QTableWidget(0, static_cast<int>(headings.size()), parent);
    widget->setObjectName(name);
    widget->setAccessibleName(name);
    widget->setHorizontalHeaderLabels(headings);
    widget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    widget->verticalHeader()->hide();
    widget->setSelectionBehavior(QAbstractItemView::SelectRows);
    widget->setSelectionMode(QAbstractItemView::SingleSelection);
    // Long texts wrap within the window's width; nothing scrolls sideways.
    widget->setWordWrap(true);
    widget->setTextElideMode(Qt::ElideNone);
    widget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    widget->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Row heights follow the wrapped text, so a long question grows its row instead of being cut.
    widget->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return widget;
}

// Each cell gets its own item, which the table takes over; the row must already exist through
// setRowCount.
void setRow(QTableWidget *widget, int row, const QStringList &cells)
{
    for (int column = 0; column < cells.size(); ++column) {
        auto *item = new QTableWidgetItem(cells.at(column));
        // The whole text on hover too, should a row still be cut.
        item->setToolTip(PlainToolTip(cells.at(column)));
        widget->setItem(row, column, item);
    }
}

} // namespace

ExamWindow::ExamWindow(Exam exam, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_exam(std::move(exam))
    , m_chosen(m_exam.questions.size(), 0)
{
    setObjectName(QStringLiteral("ExamWindow"));
    // An exam without a name is titled by its element's name.
    setWindowTitle(QStringLiteral("Practice Exam - ") + (m_exam.name.isEmpty() ? ElementName(m_exam.letter) : m_exam.name));
    m_pages = new QStackedWidget(this);
    auto *questionPage = new QWidget(m_pages);
    auto *resultPage = new QWidget(m_pages);
    buildQuestionPage(questionPage);
    buildResultPage(resultPage);
    // The order of adding fixes the indices used everywhere else: 0 for the question page, 1 for
    // the result page.
    m_pages->addWidget(questionPage);
    m_pages->addWidget(resultPage);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    PlaceStudyWindow(this, QSize(720, 600));
    // An exam without questions shows no question at all.
    if (!m_exam.questions.empty())
        showQuestion(0);
}

void ExamWindow::buildQuestionPage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    position = PlainLabel(page);
    position->setObjectName(QStringLiteral("position"));
    number = PlainLabel(page);
    number->setObjectName(QStringLiteral("number"));
    auto *heading = new QHBoxLayout;
    heading->addWidget(position);
    heading->addStretch();
    heading->addWidget(number);
    layout->addLayout(heading);
    m_area = new QuestionArea(page);
    // The public pointers alias the area's own widgets, so tests and callers reach them directly.
    question = m_area->question;
    figure = m_area->figure;
    // Button ids 1-4 equal the choice numbers stored in m_chosen, so idClicked gives the stored
    // value without translation.
    m_group = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        choices[i] = new ChoiceRadio(m_area->widget());
        choices[i]->setObjectName(QStringLiteral("choice") + letterOf(i + 1));
        m_group->addButton(choices[i], i + 1);
        m_area->addRow(choices[i]);
    }
    layout->addWidget(m_area, 1);
    auto *buttons = new QHBoxLayout;
    previousButton = new InstantButton(QStringLiteral("&Previous"), QStringLiteral("previous"),
                                       QStringLiteral("Previous question"), page);
    nextButton =
        new InstantButton(QStringLiteral("&Next"), QStringLiteral("next"), QStringLiteral("Next question"), page);
    finishButton = new InstantButton(QStringLiteral("&Finish"), QStringLiteral("finish"),
                                     QStringLiteral("Finish the exam"), page);
    backButton = new InstantButton(QStringLiteral("&Back to Results"), QStringLiteral("back"),
                                   QStringLiteral("Back to Results"), page);
    // Shown only while a missed question is being reviewed; setReviewing swaps it with the
    // navigation buttons.
    backButton->hide();
    buttons->addWidget(previousButton);
    buttons->addWidget(nextButton);
    buttons->addStretch();
    buttons->addWidget(finishButton);
    buttons->addWidget(backButton);
    layout->addLayout(buttons);

    // Records the pick for the question on screen, replacing any earlier one. After Finish, clicks
    // change nothing, so a reviewed question cannot alter the scored answers.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        if (m_finished)
            return;
        m_chosen[size_t(m_current)] = id;
        qCInfo(lcExam, "exam: question %d of %d answered with %d", m_current + 1,
               static_cast<int>(m_exam.questions.size()), id);
    });
    connect(previousButton, &QPushButton::clicked, this, Guarded([this](bool) { previous(); }));
    connect(nextButton, &QPushButton::clicked, this, Guarded([this](bool) { next(); }));
    connect(finishButton, &QPushButton::clicked, this, Guarded([this](bool) { finish(); }));
    connect(backButton, &QPushButton::clicked, this, Guarded([this](bool) { backToResults(); }));
}

void ExamWindow::buildResultPage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    resultLine = PlainLabel(page);
    resultLine->setObjectName(QStringLiteral("resultLine"));
    resultLine->setWordWrap(true);
    // Focused when the result comes up, so that a screen reader reads it; not selectable, so
    // no text caret blinks in it.
    resultLine->setFocusPolicy(Qt::StrongFocus);
    resultLine->setTextInteractionFlags(Qt::NoTextInteraction);
    QFont bold = resultLine->font();
    bold.setBold(true);
    resultLine->setFont(bold);
    layout->addWidget(resultLine);
    auto *partsLabel = PlainLabel(QStringLiteral("By subelement:"), page);
    // The subelement name takes the spare width, and the two counts take only what their numbers
    // need.
    subelements = table(page, QStringLiteral("Subelements"), {QStringLiteral("Subelement"),
                                                               QStringLiteral("Right"), QStringLiteral("Asked")});
    subelements->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    subelements->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    subelements->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    partsLabel->setBuddy(subelements);
    layout->addWidget(partsLabel);
    layout->addWidget(subelements, 1);
    auto *missedLabel = PlainLabel(QStringLiteral("Missed questions (Enter or a double-click shows one again):"), page);
    missedLabel->setWordWrap(true);
    missed = table(page, QStringLiteral("Missed questions"),
                   {QStringLiteral("Question"), QStringLiteral("Your answer"), QStringLiteral("Right answer")});
    // All three columns share the width and wrap.
    missed->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    missed->setAccessibleDescription(QStringLiteral("Enter or a double-click shows the question again"));
    missedLabel->setBuddy(missed);
    // Enter in the missed table is caught in eventFilter and opens the row for review.
    missed->installEventFilter(this);
    layout->addWidget(missedLabel);
    layout->addWidget(missed, 2);
    auto *buttons = new QHBoxLayout;
    studyMissedButton = new InstantButton(QStringLiteral("&Study the Missed Questions"), QStringLiteral("studyMissed"),
                                          QStringLiteral("Study the Missed Questions"), page);
    learnMissedButton = new InstantButton(QStringLiteral("&Learn the Missed Questions"), QStringLiteral("learnMissed"),
                                          QStringLiteral("Learn the Missed Questions"), page);
    closeButton = new InstantButton(QStringLiteral("&Close"), QStringLiteral("close"), QStringLiteral("Close"), page);
    buttons->addWidget(studyMissedButton);
    buttons->addWidget(learnMissedButton);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    connect(studyMissedButton, &QPushButton::clicked, this, Guarded([this](bool) { studyMissed(); }));
    connect(learnMissedButton, &QPushButton::clicked, this, Guarded([this](bool) { learnMissed(); }));
    // Goes through closeEvent, so an unfinished exam still asks through mayClose.
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    // The double-clicked row is a row of the missed table, which review maps to a question through
    // m_missedQuestions.
    connect(missed, &QTableWidget::cellDoubleClicked, this, Guarded([this](int row, int) { review(row); }));
}

void ExamWindow::showQuestion(int index)
{
    // An index out of range is ignored, so previous() on the first question and next() on the last
    // do nothing.
    if (index < 0 || index >= static_cast<int>(m_exam.questions.size()))
        return;
    m_current = index;
    const ExamQuestion &shown = m_exam.questions[size_t(index)];
    const int count = static_cast<int>(m_exam.questions.size());
    position->setText(m_reviewing ? QStringLiteral("Question %1 of %2, as you answered it").arg(index + 1).arg(count)
                                  : QStringLiteral("Question %1 of %2").arg(index + 1).arg(count));
    number->setText(shown.number);
    number->setAccessibleName(QStringLiteral("Question number ") + shown.number);
    question->setText(shown.question.trimmed());
    question->setAccessibleName(shown.question.trimmed());
    m_area->setFigure(shown.figure);
    const int chosen = m_chosen[size_t(index)];
    const int right = RightChoice(shown.answer);
    // No button checked for a question not answered yet.
    m_group->setExclusive(false);
    for (int i = 0; i < 4; ++i) {
        // Right takes precedence over Chosen. With right 2 and chosen 3, B is marked right and C
        // chosen; with both 2, only B's right mark shows. Outside review, nothing is marked.
        const ChoiceMark mark = !m_reviewing ? ChoiceMark::None
                                : i + 1 == right ? ChoiceMark::Right
                                : i + 1 == chosen ? ChoiceMark::Chosen
                                                  : ChoiceMark::None;
        const QString text = choiceText(shown, i + 1) + MarkSuffix(mark);
        choices[i]->setMark(mark);
        choices[i]->setCaption(text);
        choices[i]->setAccessibleName(text);
        choices[i]->setChecked(chosen == i + 1);
    }
    m_group->setExclusive(true);
    // Each question starts at its top, even when the one before was scrolled down.
    m_area->scrollToTop();
    // With 35 questions, index 0 disables Previous and index 34 disables Next.
    previousButton->setEnabled(index > 0);
    nextButton->setEnabled(index + 1 < count);
    qCInfo(lcExam, "exam: showing question %d of %d (%s)", index + 1, count, qUtf8Printable(shown.number));
}

void ExamWindow::choose(int choice)
{
    if (m_finished || choice < 1 || choice > 4)
        return;
    // click() goes through the button group's idClicked, the same path as a mouse click, so the
    // pick is recorded once.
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
    // Unanswered questions are the zero entries of m_chosen.
    const auto unanswered = std::count(m_chosen.begin(), m_chosen.end(), 0);
    if (unanswered > 0) {
        const QString prompt = unanswered == 1
                                   ? QStringLiteral("1 question is not answered. Finish the exam anyway?")
                                   : QStringLiteral("%1 questions are not answered. Finish the exam anyway?")
                                         .arg(unanswered);
        // Answering no leaves the exam open and unscored.
        if (!AskYesNo(prompt))
            return;
    }
    // Set before scoring and the callbacks, so that later clicks and choice keys are ignored.
    m_finished = true;
    const ExamResult result = ScoreExam(m_exam, m_chosen);
    showResult(result);
    if (onFinished)
        onFinished(ExamRows(m_exam, m_chosen, clock.now()));
}

void ExamWindow::showResult(const ExamResult &result)
{
    resultLine->setText(ResultLine(result));
    qCInfo(lcExam, "exam: finished: %s", qUtf8Printable(ResultLine(result)));
    resultLine->setAccessibleName(ResultLine(result));
    resultLine->setAccessibleDescription(ResultLine(result));
    subelements->setRowCount(static_cast<int>(result.parts.size()));
    for (size_t i = 0; i < result.parts.size(); ++i) {
        const ExamResult::Part &part = result.parts[i];
        // A subelement with a nonempty title shows as its code, a space and the title; otherwise
        // as the code alone.
        const auto title = m_exam.titles.find(part.subelement);
        const QString name = title == m_exam.titles.end() || title->second.isEmpty()
                                 ? part.subelement
                                 : part.subelement + QLatin1Char(' ') + title->second;
        setRow(subelements, static_cast<int>(i), {name, QString::number(part.right), QString::number(part.asked)});
    }
    missed->setRowCount(static_cast<int>(result.missed.size()));
    m_missedQuestions.clear();
    for (size_t i = 0; i < result.missed.size(); ++i) {
        const ExamResult::Miss &miss = result.missed[i];
        // miss.question is an index into the exam's questions, not a question number.
        const ExamQuestion &q = m_exam.questions[size_t(miss.question)];
        setRow(missed, static_cast<int>(i),
               {q.number + QStringLiteral(": ") + q.question.trimmed(), choiceText(q, miss.chosen),
                choiceText(q, miss.right)});
        // Kept in row order, so that review(row) finds the question shown in that row.
        m_missedQuestions.push_back(miss.question);
    }
    // Makes a current row at once, since the Enter handling in eventFilter needs currentRow() of 0
    // or more.
    if (!result.missed.empty())
        missed->setCurrentCell(0, 0);
    studyMissedButton->setEnabled(!result.missed.empty());
    learnMissedButton->setEnabled(!result.missed.empty());
    // The result page is shown, and the result line takes the focus, so it is read first.
    m_pages->setCurrentIndex(1);
    resultLine->setFocus();
}

void ExamWindow::studyMissed()
{
    QStringList numbers;
    // The result is scored again from m_chosen instead of being kept, so the numbers follow
    // ScoreExam's order of misses.
    for (const ExamResult::Miss &miss : ScoreExam(m_exam, m_chosen).missed)
        numbers << m_exam.questions[size_t(miss.question)].number;
    if (onStudyMissed && !numbers.isEmpty())
        onStudyMissed(numbers);
}

void ExamWindow::learnMissed()
{
    // Only after Finish, and only when someone listens.
    if (!onLearnMissed || !m_finished)
        return;
    QStringList numbers;
    for (const ExamResult::Miss &miss : ScoreExam(m_exam, m_chosen).missed)
        numbers << m_exam.questions[size_t(miss.question)].number;
    onLearnMissed(m_exam.letter, numbers);
}

void ExamWindow::setReviewing(bool reviewing)
{
    m_reviewing = reviewing;
    // During review the navigation and Finish are hidden and only "Back to Results" remains.
    previousButton->setVisible(!reviewing);
    nextButton->setVisible(!reviewing);
    finishButton->setVisible(!reviewing);
    backButton->setVisible(reviewing);
    // Read-only: the choices take no clicks and no focus.
    for (ChoiceRadio *choice : choices) {
        // Besides this, choose() and the group's handler also check m_finished, so neither keys
        // nor clicks can change a reviewed answer.
        choice->setAttribute(Qt::WA_TransparentForMouseEvents, reviewing);
        choice->setFocusPolicy(reviewing ? Qt::NoFocus : Qt::StrongFocus);
    }
}

void ExamWindow::review(int missedRow)
{
    // Only after the result is shown, and only for a row that exists in the missed table.
    if (!m_finished || missedRow < 0 || missedRow >= static_cast<int>(m_missedQuestions.size()))
        return;
    // Set before showQuestion, so that the position text and the right and chosen marks use the
    // review form.
    setReviewing(true);
    showQuestion(m_missedQuestions[size_t(missedRow)]);
    m_pages->setCurrentIndex(0);
    // The back button takes the focus, so Enter or Space returns at once.
    backButton->setFocus();
}

void ExamWindow::backToResults()
{
    if (!m_reviewing)
        return;
    setReviewing(false);
    // A whole-figure window opened from the reviewed question would otherwise stay open over the
    // results.
    figure->hideWhole();
    m_pages->setCurrentIndex(1);
    missed->setFocus();
}

bool ExamWindow::mayClose()
{
    // A finished exam, or one whose answers were already kept or dropped, closes without asking.
    if (m_finished || m_settled)
        return true;
    // Answered questions are those with a nonzero entry in m_chosen.
    const auto answered = static_cast<int>(m_chosen.size() - std::count(m_chosen.begin(), m_chosen.end(), 0));
    if (answered == 0)
        return true; // nothing to keep or to lose
    // In sight while it is asked about, also when the trainer's Exit asks.
    if (isVisible())
        raise();
    // Keeping is the default: nothing goes unless the student says so.
    const int choice = AskAmong(
        QStringLiteral("This practice exam is not finished: you answered %1 of %2. Keep your answers as study "
                       "answers? They count in your progress, without an exam result. Or drop them, and "
                       "nothing of this exam is saved.")
            .arg(answered)
            .arg(Plural(static_cast<int>(m_exam.questions.size()), "question")),
        {QStringLiteral("&Keep Answers"), QStringLiteral("&Drop Answers"), QStringLiteral("&Cancel")}, 2);
    // Checked after the question returns, since keepUnfinished may have run while it was open;
    // acting on the choice then would settle the answers a second time.
    if (m_settled)
        return true; // kept meanwhile: the program is ending
    // Index 2 is Cancel: the window stays open and nothing is settled.
    if (choice == 2)
        return false;
    if (choice == 0) {
        // Index 0 is Keep: the answers go to onFinished as study answers.
        keepUnfinished();
    } else {
        // Dropping settles the exam without handing on any rows, so nothing of it is saved.
        m_settled = true;
        qCInfo(lcExam, "exam: closed unfinished, %d answers dropped", answered);
    }
    return true;
}

void ExamWindow::keepUnfinished()
{
    const auto answered = static_cast<int>(m_chosen.size() - std::count(m_chosen.begin(), m_chosen.end(), 0));
    if (m_finished || m_settled || answered == 0)
        return;
    // Settled before the callback, so a close that follows does not ask again.
    m_settled = true;
    qCInfo(lcExam, "exam: closed unfinished, %d answers kept", answered);
    if (onFinished)
        onFinished(ExamRows(m_exam, m_chosen, clock.now()));
}

void ExamWindow::closeEvent(QCloseEvent *event)
{
    if (!mayClose()) {
        // An ignored close event leaves the window open.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool ExamWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only Return or Enter with a current row is taken; any other key goes on to the table.
    if (watched == missed && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && missed->currentRow() >= 0) {
            Guarded([this] { review(missed->currentRow()); })();
            // Consumed, so the table does not act on the key as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ExamWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Back from a question looked at again; else Escape closes, as in a dialog.
        if (m_reviewing)
            backToResults();
        else
            close();
        return;
    }
    // A nonzero result is taken as a choice number; zero falls through to the usual key handling.
    const int choice = ChoiceOfKeyPress(*event);
    // After Finish, and so also during review, choice keys pick nothing.
    if (choice && !m_finished) {
        choose(choice);
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace corvane
