#include "trainer/trainerstudy.h"

#include "data/datacontrol.h"
#include "data/poolstore.h"
#include "data/figurecatalogue.h"
#include "platform/dialogs.h"
#include "platform/label.h"
#include "platform/runtime.h"
#include "platform/textbox.h"
#include "core/text.h"
#include "platform/guarded.h"
#include "platform/twips.h"
#include "study/examwindow.h"
#include "study/progresswindow.h"
#include "study/studydialogs.h"
#include "study/engine.h"
#include "study/studyrules.h"
#include "study/studysession.h"
#include "trainer/frmmarro.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

namespace corvane {

namespace {

// Keys typed into a field are text, not answers, also where the field takes no typing.
bool isTextField(QWidget *widget)
{
    return qobject_cast<QLineEdit *>(widget) || qobject_cast<QPlainTextEdit *>(widget)
           || qobject_cast<QTextEdit *>(widget);
}

bool isReadOnlyField(QObject *object)
{
    if (auto *line = qobject_cast<QLineEdit *>(object))
        return line->isReadOnly();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(object))
        return plain->isReadOnly();
    if (auto *rich = qobject_cast<QTextEdit *>(object))
        return rich->isReadOnly();
    return false;
}

} // namespace

TrainerStudy::TrainerStudy(frmMarro &form, QMenuBar *menuBar)
    : QObject(&form)
    , m_form(form)
{
    mnuStudy = menuBar->addMenu(QStringLiteral("&Study"));
    mnuStudy->setObjectName(QStringLiteral("mnuStudy"));
    mnuStudyImport = mnuStudy->addAction(QStringLiteral("&Import Official Pool..."));
    mnuStudyImport->setObjectName(QStringLiteral("mnuStudyImport"));
    mnuStudy->addSeparator();
    mnuStudyExam = mnuStudy->addAction(QStringLiteral("Practice &Exam..."));
    mnuStudyExam->setObjectName(QStringLiteral("mnuStudyExam"));
    mnuStudyNext = mnuStudy->addAction(QStringLiteral("&Next Question to Learn"));
    mnuStudyNext->setObjectName(QStringLiteral("mnuStudyNext"));
    mnuStudyNext->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    mnuStudyProgress = mnuStudy->addAction(QStringLiteral("&Progress..."));
    mnuStudyProgress->setObjectName(QStringLiteral("mnuStudyProgress"));
    connect(mnuStudyImport, &QAction::triggered, this, Guarded([this](bool) { mnuStudyImport_Click(); }));
    connect(mnuStudyExam, &QAction::triggered, this, Guarded([this](bool) { mnuStudyExam_Click(); }));
    connect(mnuStudyNext, &QAction::triggered, this, Guarded([this](bool) { mnuStudyNext_Click(); }));
    connect(mnuStudyProgress, &QAction::triggered, this, Guarded([this](bool) { mnuStudyProgress_Click(); }));
    // Another question became current: its first judged click counts again.
    connect(form.Data1, &DataControl::Reposition, this, [this] { m_judged = false; });
    form.installEventFilter(this);
    // A key pressed in a field that takes no typing would reach the window too.
    for (QWidget *widget : form.findChildren<QWidget *>()) {
        if (isTextField(widget))
            widget->installEventFilter(this);
    }
}

TrainerStudy::~TrainerStudy()
{
    delete m_exam;
    delete m_progress;
}

ExamWindow *TrainerStudy::examWindow() const
{
    return m_exam;
}

ProgressWindow *TrainerStudy::progressWindow() const
{
    return m_progress;
}

void TrainerStudy::setStore(std::shared_ptr<PoolStore> store)
{
    m_session = std::make_unique<StudySession>(std::move(store));
}

void TrainerStudy::Judged(bool right)
{
    if (!m_session)
        return;
    const QStringList fields = m_form.Data1->cursor().values();
    const QString number = fields.isEmpty() ? QString() : StudyNumber(fields.first());
    if (number.isEmpty())
        return;
    const AnswerMode mode = m_judged ? AnswerMode::Retry
                                     : (m_form.Option2->isChecked() ? AnswerMode::Drill : AnswerMode::Quiz);
    m_judged = true;
    record({{number, WallClockTimestamp(), mode, right, QuestionDigest(fields)}});
}

void TrainerStudy::record(const std::vector<ProgressRow> &rows)
{
    if (const std::optional<QString> message = m_session->record(rows))
        MsgBox(*message);
    if (m_progress && m_progress->isVisible())
        m_progress->show(m_session->model());
}

void TrainerStudy::mnuStudyExam_Click()
{
    if (!m_session)
        return;
    const StudyModel &model = m_session->model();
    if (model.elements().empty()) {
        MsgBox(QStringLiteral("The pool holds no exam questions."));
        return;
    }
    int element = 0;
    if (model.elements().size() > 1) {
        QStringList names;
        for (const StudyElement &e : model.elements())
            names << ElementName(e.letter);
        element = StudyDialogs::current().choose(QStringLiteral("Which exam do you want to practise?"), names);
        if (element < 0)
            return;
    }
    Exam exam = DrawExam(m_session->store().db(), model, element, random);
    // The diagram of a question is found as Show Picture finds it.
    for (ExamQuestion &question : exam.questions) {
        if (const FigureRow *row = FigureOf(question.number))
            question.figure = row->bitmap;
        else
            question.figure = m_session->store().figureFile(question.number).value_or(QString());
    }
    delete m_exam;
    m_exam = new ExamWindow(std::move(exam));
    m_exam->setAttribute(Qt::WA_DeleteOnClose);
    m_exam->setWindowIcon(m_form.windowIcon());
    m_exam->onFinished = [this](const std::vector<ProgressRow> &rows) { record(rows); };
    m_exam->onStudyMissed = [this](const QStringList &numbers) { studyMissed(numbers); };
    m_exam->show();
    m_exam->raise();
    m_exam->activateWindow();
}

void TrainerStudy::studyMissed(const QStringList &numbers)
{
    // Added as a wrong click adds them; the box keeps reading "Missed".
    const QString shown = m_form.Combo2->currentText();
    for (const QString &number : numbers)
        m_form.Combo2->addItem(number);
    m_form.Combo2->setEditText(shown);
    m_form.Data1->FindFirst(QStringLiteral("GNumber"), numbers.first());
    m_form.show();
    m_form.raise();
    m_form.activateWindow();
}

void TrainerStudy::mnuStudyNext_Click()
{
    if (!m_session)
        return;
    const StudyModel &model = m_session->model();
    const QString current = StudyNumber(m_form.Text1->text());
    if (current.isEmpty())
        return;
    // The engine's choice for the current question's element; none only when no question of it
    // can be asked.
    const std::optional<int> next = model.nextToLearn(current);
    if (!next)
        return;
    m_form.Data1->FindFirst(QStringLiteral("GNumber"), model.questions().at(size_t(*next)).number);
}

void TrainerStudy::mnuStudyProgress_Click()
{
    if (!m_session)
        return;
    if (!m_progress) {
        m_progress = new ProgressWindow();
        m_progress->setWindowIcon(m_form.windowIcon());
    }
    m_progress->show(m_session->model());
    m_progress->raise();
    m_progress->activateWindow();
}

void TrainerStudy::AnswerRow(int row)
{
    const int top = 2520 + 600 * row;
    TextBox *boxes[] = {m_form.Text5, m_form.Text6, m_form.Text7, m_form.Text8};
    for (int i = 0; i < 4; ++i) {
        if (TwipsGeometry(boxes[i]).top() != top)
            continue;
        switch (i) {
        case 0: m_form.Text5_Click(); break;
        case 1: m_form.Text6_Click(); break;
        case 2: m_form.Text7_Click(); break;
        case 3: m_form.Text8_Click(); break;
        }
        return;
    }
}

bool TrainerStudy::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const int choice = key->modifiers() & ~Qt::KeypadModifier ? 0 : ChoiceOfKey(key->key());
    if (watched != &m_form) {
        // A field that takes no typing would pass the key on to the window; it is still typing.
        return choice != 0 && isReadOnlyField(watched);
    }
    // Keys that no control of the window took come here.
    if (choice && !isTextField(QApplication::focusWidget())) {
        Guarded([this, choice] { AnswerRow(choice - 1); })();
        return true;
    }
    return false;
}

} // namespace corvane
