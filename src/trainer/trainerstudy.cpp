/*
 * Adds the Study menu to the trainer form and owns the study session, its guide and the Exam,
 * Learn and Progress windows that the menu opens. setStore builds a new session and guide for a
 * pool; the Learn and Progress windows are tied to the old guide and are deleted before it goes.
 * Answers from the form and from an exam pass through record(), which keeps the rows in the
 * session when the pool refuses them; mayExit retries that kept work before Corvane closes, or has
 * it saved beside the pool. The session's changed signal refreshes readiness in the open windows.
 */
#include "trainer/trainerstudy.h"

#include "data/datacontrol.h"
#include "pool/hintnote.h"
#include "pool/poolstore.h"
#include "pool/figurecatalogue.h"
#include "platform/dialogs.h"
#include "platform/label.h"
#include "platform/runtime.h"
#include "platform/textbox.h"
#include "core/runtimeerror.h"
#include "core/text.h"
#include "platform/guarded.h"
#include "platform/twips.h"
#include "studywindows/examwindow.h"
#include "studywindows/learnwindow.h"
#include "studywindows/progresswindow.h"
#include "studywindows/windowplacement.h"
#include "study/studyguide.h"
#include "study/engine.h"
#include "study/studyrules.h"
#include "study/studysession.h"
#include "trainer/frmmarro.h"

#include <QAction>
#include <QFileInfo>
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

// The form is the QObject parent, so this object is destroyed with the form.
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
    mnuStudyLearn = mnuStudy->addAction(QStringLiteral("&Learn..."));
    mnuStudyLearn->setObjectName(QStringLiteral("mnuStudyLearn"));
    mnuStudyLearn->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    mnuStudyNext = mnuStudy->addAction(QStringLiteral("&Next Question to Learn"));
    mnuStudyNext->setObjectName(QStringLiteral("mnuStudyNext"));
    // Ctrl+L moves the trainer to the next question to learn; Ctrl+Shift+L opens the Learn window.
    mnuStudyNext->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    mnuStudyProgress = mnuStudy->addAction(QStringLiteral("&Progress..."));
    mnuStudyProgress->setObjectName(QStringLiteral("mnuStudyProgress"));
    connect(mnuStudyImport, &QAction::triggered, this, Guarded([this](bool) { mnuStudyImport_Click(); }));
    connect(mnuStudyExam, &QAction::triggered, this, Guarded([this](bool) { mnuStudyExam_Click(); }));
    connect(mnuStudyLearn, &QAction::triggered, this, Guarded([this](bool) { mnuStudyLearn_Click(); }));
    connect(mnuStudyNext, &QAction::triggered, this, Guarded([this](bool) { mnuStudyNext_Click(); }));
    connect(mnuStudyProgress, &QAction::triggered, this, Guarded([this](bool) { mnuStudyProgress_Click(); }));
}

TrainerStudy::~TrainerStudy()
{
    // The windows use the session's guide: gone before it.
    delete m_exam;
    delete m_learn;
    delete m_progress;
}

ExamWindow *TrainerStudy::examWindow() const
{
    return m_exam;
}

LearnWindow *TrainerStudy::learnWindow() const
{
    return m_learn;
}

ProgressWindow *TrainerStudy::progressWindow() const
{
    return m_progress;
}

void TrainerStudy::setStore(std::shared_ptr<PoolStore> store)
{
    // Both windows hold the old guide, so they are deleted before it is reset, and the guide is
    // reset before the session it was built on is replaced.
    delete m_learn;
    delete m_progress;
    m_guide.reset();
    StudyModelOptions options;
    // The clock set by setClock carries over to each new session.
    options.clock = m_clock;
    // An answer never waits for a refit: it runs apart and lands when done.
    options.refitApart = true;
    m_session = std::make_unique<StudySession>(std::move(store), options);
    m_guide = std::make_unique<SessionGuide>(*m_session);
    // Every recorded answer, from any window, and a new exam date refresh what shows readiness.
    connect(m_session.get(), &StudySession::changed, this, &TrainerStudy::refreshStudyWindows);
    watchSession();
}

void TrainerStudy::setClock(const Clock &clock)
{
    // Stored as well, so that a session made later by setStore gets the same clock.
    m_clock = clock;
    if (m_session)
        m_session->setClock(clock);
}

bool TrainerStudy::mayExit()
{
    // An unfinished exam asks first what becomes of its answers; its Cancel keeps Corvane open.
    if (m_exam && !m_exam->close())
        return false;
    // A pool opened read-only was said to keep them until Corvane closes.
    if (!m_session || m_session->keptWork().empty() || m_session->store().isReadOnly())
        return true;
    // Loops until retryKept succeeds or the student answers No; each Yes retries at once.
    for (;;) {
        try {
            m_session->retryKept();
            return true;
        } catch (const RuntimeError &error) {
            // Read again after the failed retry, so the counts are those still kept.
            const KeptWork work = m_session->keptWork();
            const int count = static_cast<int>(work.answers.size());
            QString what = KeptWorkCount(work);
            what[0] = what[0].toUpper();
            // One item in all: 1 answer and no texts gives "Your last answer is" and "it"; 3
            // answers give "Your last 3 answers are" and "them".
            const bool one = size_t(count) + work.texts.size() == 1;
            const QString answers = !work.texts.empty() ? what + (one ? QStringLiteral(" is") : QStringLiteral(" are"))
                                    : count == 1        ? QStringLiteral("Your last answer is")
                                                        : QStringLiteral("Your last %1 answers are").arg(count);
            const QString them = one ? QStringLiteral("it") : QStringLiteral("them");
            if (AskYesNo(QStringLiteral("%1 not saved in the pool yet: %2. Try again to save %3? No closes "
                                        "Corvane and keeps %3 beside the pool for its next start.")
                             .arg(answers, error.reason(), them)))
                continue;
            // After No, Corvane closes whether or not the work could be kept; a failure only adds
            // a message naming the kept file.
            if (!saveKeptWork(std::nullopt))
                MsgBox(QStringLiteral("%1 cannot be kept beside the pool either (\"%2\"): lost.")
                           .arg(what, QFileInfo(KeptFilePath(m_session->store().path())).fileName()));
            return true;
        }
    }
}

void TrainerStudy::Answered(ProgressRow answer)
{
    // An answer without a question number is ignored; its time is always set from the session's
    // clock.
    if (!m_session || answer.number.isEmpty())
        return;
    answer.at = m_session->now();
    record({answer});
}

void TrainerStudy::record(const std::vector<ProgressRow> &rows)
{
    try {
        m_session->record(rows);
    } catch (const RuntimeError &error) {
        // Kept, and stored as soon as the pool takes them: the student hears of it once.
        const bool first = m_session->kept().empty();
        m_session->keep(rows);
        if (first && !m_ending)
            MsgBox(CannotSaveProgressMessage(error.reason(), !m_session->store().isReadOnly()));
    }
}

void TrainerStudy::refreshStudyWindows()
{
    // A hidden Progress window is skipped; mnuStudyProgress_Click redraws it from the model when
    // it is opened.
    if (m_progress && m_progress->isVisible())
        m_progress->show(m_session->model());
    if (m_learn)
        m_learn->refreshReadiness();
}

// Returns an index into model.elements(), or -1 when there are none; a single element is taken
// without asking.
int TrainerStudy::chooseElement(const QString &prompt)
{
    const StudyModel &model = m_session->model();
    if (model.elements().empty()) {
        MsgBox(QStringLiteral("The pool holds no exam questions."));
        return -1;
    }
    if (model.elements().size() == 1)
        return 0;
    QStringList names;
    for (const StudyElement &e : model.elements())
        names << e.name;
    const QString current = m_form.currentNumber();
    // The element whose letter opens the current question is offered; an unknown letter gives -1,
    // clamped to the first element.
    const int offered = current.isEmpty() ? 0 : std::max(0, model.elementIndex(current.left(1)));
    return ChooseItem(prompt, names, offered);
}

void TrainerStudy::mnuStudyExam_Click()
{
    if (!m_session)
        return;
    const int element = chooseElement(QStringLiteral("Which exam do you want to practise?"));
    if (element < 0)
        return;
    // The exam open before asks about its answers; its Cancel keeps it.
    if (m_exam && !m_exam->close())
        return;
    const StudyModel &model = m_session->model();
    // Each question's diagram is set by the same FigureFor lookup the trainer uses for the current
    // question.
    Exam exam = DrawExam(m_session->store(), model, element, random);
    // The diagram of a question is found as Show Picture finds it.
    for (ExamQuestion &question : exam.questions) {
        if (std::optional<QuestionFigure> figure = FigureFor(m_session->store(), question.number))
            question.figure = figure->file;
    }
    delete m_exam;
    m_exam = new ExamWindow(std::move(exam));
    // The window deletes itself when closed.
    m_exam->setAttribute(Qt::WA_DeleteOnClose);
    m_exam->setWindowIcon(m_form.windowIcon());
    m_exam->clock = m_session->clock();
    // Exam answers take the same path as the trainer's, including keeping on failure.
    m_exam->onFinished = [this](const std::vector<ProgressRow> &rows) { record(rows); };
    m_exam->onStudyMissed = [this](const QStringList &numbers) { studyMissed(numbers); };
    // Learn opens with missed questions first, then asks these numbers before any others.
    m_exam->onLearnMissed = [this](const QString &letter, const QStringList &numbers) {
        openLearn(letter, true);
        if (m_learn)
            m_learn->askFirst(numbers);
    };
    placeBesideTrainer(m_exam);
    m_exam->show();
    m_exam->raise();
    m_exam->activateWindow();
}

void TrainerStudy::mnuStudyLearn_Click()
{
    if (!m_session)
        return;
    const int element = chooseElement(QStringLiteral("Which element do you want to learn?"));
    if (element < 0)
        return;
    openLearn(m_session->model().elements().at(size_t(element)).letter, false);
}

void TrainerStudy::openLearn(const QString &letter, bool missedFirst)
{
    // One Learn window at a time: the same element comes to the front, another takes its place.
    if (m_learn && m_learn->letter() == letter && missedFirst)
        m_learn->setMissedFirst(true);
    // A window for another element is deleted with its state, and a new one takes its place; one
    // for the same element is reused.
    if (!m_learn || m_learn->letter() != letter) {
        delete m_learn;
        m_learn = new LearnWindow(*m_guide, letter, nullptr, missedFirst);
        m_learn->setAttribute(Qt::WA_DeleteOnClose);
        m_learn->setWindowIcon(m_form.windowIcon());
        // Notes can be stored only in a writable pool; otherwise storeNote stays unset.
        if (!m_session->store().isReadOnly())
            m_learn->storeNote = [this](const LearnQuestion &question, const QString &note) { return storeNote(question, note); };
        placeBesideTrainer(m_learn);
    }
    m_learn->show();
    m_learn->raise();
    m_learn->activateWindow();
}

bool TrainerStudy::storeNote(const LearnQuestion &question, const QString &note)
{
    const std::vector<StudyQuestion> &questions = m_session->model().questions();
    // An index outside the model's questions stores nothing and gives false.
    if (question.index < 0 || size_t(question.index) >= questions.size())
        return false;
    // By the question's rowid: the hint takes its number exactly as the pool holds it.
    bool stored = false;
    try {
        stored = AddHintWhereNone(m_session->store(), questions[size_t(question.index)].rowid, note);
    } catch (const RuntimeError &error) {
        // Kept like an answer, and stored with the kept answers; the window shows it meanwhile.
        m_session->keepText({KeptText::Kind::Note, question.number, note});
        MsgBox(QStringLiteral("Your note cannot be stored in the pool right now: %1. Corvane keeps it and stores it "
                              "as soon as the pool takes it.")
                   .arg(error.reason()));
        // True although nothing was stored: the note is kept, and the window goes on showing it.
        return true;
    }
    // Lets the form read its hints again, so the new one shows for the current question.
    m_form.hintsChanged();
    return stored;
}

void TrainerStudy::placeBesideTrainer(QWidget *window)
{
    const QWidget *bar = m_form.menuBar();
    // Passes the trainer's frame and the global y just below its menu bar.
    PlaceBeside(window, m_form.frameGeometry(), bar->mapToGlobal(QPoint(0, bar->height())).y());
}

void TrainerStudy::studyMissed(const QStringList &numbers)
{
    for (const QString &number : numbers)
        m_form.addToMissed(number);
    // Shows the first of the numbers, so the list must not be empty; every number is added to the
    // missed list first.
    m_form.showQuestion(numbers.first());
    m_form.show();
    m_form.raise();
    m_form.activateWindow();
}

void TrainerStudy::mnuStudyNext_Click()
{
    if (!m_session)
        return;
    StudyModel &model = m_session->model();
    const QString current = m_form.currentNumber();
    if (current.isEmpty())
        return;
    // The engine's choice for the current question's element; none only when no question of it
    // can be asked.
    const std::optional<int> next = model.nextToLearn(current);
    if (!next)
        return;
    // The chosen question is noted as asked in the model before the trainer shows it.
    model.noteAsked(*next);
    m_form.showQuestion(model.questions().at(size_t(*next)).number);
}

void TrainerStudy::mnuStudyProgress_Click()
{
    if (!m_session)
        return;
    // Made once and reused; this code sets no WA_DeleteOnClose on it.
    if (!m_progress) {
        m_progress = new ProgressWindow(m_guide.get());
        m_progress->setWindowIcon(m_form.windowIcon());
        placeBesideTrainer(m_progress);
    }
    // Each opening redraws it from the session's current model.
    m_progress->show(m_session->model());
    m_progress->raise();
    m_progress->activateWindow();
}

} // namespace corvane
