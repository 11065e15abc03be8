#pragma once

#include "core/clock.h"
#include "study/exam.h"
#include "toolprotocol/toollines.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QMenuBar;

namespace corvane {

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

    void mnuStudyImport_Click();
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

    frmMarro &m_form;
    std::unique_ptr<StudySession> m_session;
    std::unique_ptr<SessionGuide> m_guide;
    Clock m_clock;
    QPointer<ExamWindow> m_exam;
    QPointer<LearnWindow> m_learn;
    QPointer<ProgressWindow> m_progress;
};

// The arguments of `corvane-pool import-official` for a document and a pool: a dry run, which
// only reads, or the import replacing the element.
QStringList OfficialImportArguments(const QString &document, const QString &pool, bool dryRun);
// What the student reads after an import: "The Amateur Extra pool 2024-2028 is imported: 599
// questions, 10 figures." and what it replaced.
QString ImportSummary(const ImportLine &imported);

} // namespace corvane
