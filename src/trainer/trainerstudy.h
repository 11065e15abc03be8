#pragma once

#include "core/clock.h"
#include "study/keptfile.h"
#include "study/exam.h"
#include "toolprotocol/toollines.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace corvane {

struct LearnQuestion;
class ExamWindow;
class LearnWindow;
class PoolStore;
class ProgressWindow;
class SessionGuide;
class StudySession;
class frmMarro;

// The trainer's side of studying: the Study menu, the progress log row of every judged click,
// the keys 1-4 and A-D, and the exam, Learn and progress windows. The trainer's handlers call it
// at one place each.
class TrainerStudy : public QObject
{
    Q_OBJECT
public:
    TrainerStudy(frmMarro &form, QMenuBar *menuBar);
    ~TrainerStudy() override;

    void setStore(std::shared_ptr<PoolStore> store);
    // An answer the trainer's answer check judged: recorded in the progress log, now.
    void Answered(ProgressRow answer);
    // Where the study engine's "now" comes from; the system's clock unless a test sets one.
    void setClock(const Clock &clock);
    // Before the trainer closes: an unfinished exam asks about its answers, answers kept from
    // failed writes are tried once more, and when the pool still refuses them the student chooses
    // between trying again and losing them.
    bool mayExit();
    // When Corvane must end without asking (a logout, a signal): what the pool still refuses, and
    // `typedHint` when the trainer's hint box could not store it, goes into the file beside the pool
    // that the next start offers to take in. False when not even that could be written.
    bool endSession(const std::optional<KeptText> &typedHint);
    // At start: work an earlier end kept beside the pool is offered to be stored.
    void offerKeptWork();

    void mnuStudyImport_Click();
    // On the first start in a study folder the launcher made with the sample (the pool carries
    // its mark): says that the questions are made up and offers the import, once.
    void greetFirstStart();
    void mnuStudyExam_Click();
    void mnuStudyLearn_Click();
    void mnuStudyNext_Click();
    void mnuStudyProgress_Click();

    StudySession *session() const { return m_session.get(); }
    SessionGuide *guide() const { return m_guide.get(); }
    ExamWindow *examWindow() const;
    LearnWindow *learnWindow() const;
    ProgressWindow *progressWindow() const;
    // Where the exam draws its questions from; the system's generator unless a test sets one.
    RandomBelow random = SystemRandom();

    QMenu *mnuStudy = nullptr;
    // The release document to import, asked with a file dialog unless a test answers.
    std::function<QString()> chooseDocument;
    QAction *mnuStudyImport = nullptr;
    QAction *mnuStudyExam = nullptr, *mnuStudyLearn = nullptr, *mnuStudyNext = nullptr,
            *mnuStudyProgress = nullptr;

private:
    void record(const std::vector<ProgressRow> &rows);
    // The windows that show readiness follow an answer or a new exam date.
    void refreshStudyWindows();
    // The index of the element chosen for an exam or Learn, the current question's offered
    // first; -1 when the student cancels or there is none.
    int chooseElement(const QString &prompt);
    void studyMissed(const QStringList &numbers);
    // After an import: offers Learn and the exam date of the element, when it has no date yet.
    void offerToStudy(const QString &letter);
    // Opens Learn on the element, or brings it to the front; `missedFirst` turns Missed first on.
    void openLearn(const QString &letter, bool missedFirst);
    // Learn's note on a question without a hint, stored as its hint, or kept until the pool takes
    // it.
    bool storeNote(const LearnQuestion &question, const QString &note);
    // The session's news: rows set aside, the pool reopened at its path, kept answers stored.
    void watchSession();
    // Keeps what the pool still refuses beside it; false, with the student told, when that fails.
    bool saveKeptWork(const std::optional<KeptText> &typedHint);
    // Where a study window opens: beside the trainer, its menu bar left in sight.
    void placeBesideTrainer(QWidget *window);

    frmMarro &m_form;
    std::unique_ptr<StudySession> m_session;
    std::unique_ptr<SessionGuide> m_guide;
    Clock m_clock;
    QPointer<ExamWindow> m_exam;
    QPointer<LearnWindow> m_learn;
    QPointer<ProgressWindow> m_progress;
    bool m_toldSetAside = false;
    bool m_ending = false; // ending without the student: nothing is said any more
};

// What the student reads once kept answers are stored after all: "Your 3 kept answers are saved
// now."
QString KeptStoredMessage(int answers);
// The arguments of `corvane-pool import-official` for a document and a pool: a dry run, which
// only reads, or the import replacing the element.
QStringList OfficialImportArguments(const QString &document, const QString &pool, bool dryRun);
// Where the file chooser of the import opens: the user's Downloads folder when it exists, else
// the home folder.
QString ImportStartFolder();
// What the student reads after an import: "The Technician pool 2026-2030 is imported: 409
// questions, 12 of them with a figure (3 figure files)." and what it replaced.
QString ImportSummary(const ImportLine &imported);

} // namespace corvane
