#pragma once

#include "core/clock.h"
#include "study/engine.h"
#include "study/keptfile.h"
#include "study/progresslog.h"
#include "study/studymodel.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class PoolStore;

// The student's progress on one pool: the one way answers reach the pool's log, and the model
// that follows every answer. Windows that show progress listen to changed().
class StudySession : public QObject
{
    Q_OBJECT
public:
    // `options` say how the model is read (its clock is the session's); `followOthers`: read the
    // model afresh when another program has changed the pool since (an import, another trainer).
    explicit StudySession(std::shared_ptr<PoolStore> store, const StudyModelOptions &options = {},
                          bool followOthers = true);
    ~StudySession() override;

    PoolStore &store() { return *m_store; }
    const PoolStore &store() const { return *m_store; }

    // Where the session's "now" comes from; a new clock reads the model again.
    void setClock(const Clock &clock);
    const Clock &clock() const { return m_clock; }
    qint64 now() const { return m_clock.now(); }

    // Appends the rows to the log in one transaction, after the rows kept from failed writes, and
    // takes them into the model. A RuntimeError says why when the pool refuses them (busy, full,
    // write-protected, or moved with no pool at its path again); then nothing is stored or taken
    // in, and what becomes of the rows is the caller's choice: keep() or drop. Rows the pool
    // refuses for a reason of their own are set aside and the others stored (rowsSetAside()).
    void record(const std::vector<ProgressRow> &rows);
    // Takes rows the pool could not store into the model and keeps them, to be stored in order
    // before the next rows, by retryKept(), or by the session's own tries every few seconds.
    void keep(const std::vector<ProgressRow> &rows);
    // Stores the kept rows and texts now; a RuntimeError when the pool still refuses them.
    void retryKept();
    const std::vector<ProgressRow> &kept() const { return m_kept; }
    // A text the pool could not take now, stored after the kept rows (a note: as the hint of a
    // question without one).
    void keepText(const KeptText &text);
    const std::vector<KeptText> &keptTexts() const { return m_keptTexts; }
    // Everything kept, for the file beside the pool when Corvane must close before it is stored.
    KeptWork keptWork() const { return {m_kept, m_keptTexts}; }
    // Drops what is kept, once it is in the file beside the pool (SaveKeptWork); the model keeps it.
    void forgetKept();
    // Stores work kept beside the pool by an earlier end: a RuntimeError when the pool refuses it.
    void storeKeptWork(const KeptWork &work);
    // Rows the pool refused for a reason of their own: not in the log, yet in the model.
    const std::vector<ProgressRow> &setAside() const { return m_setAside; }
    // Stores a note as the hint of the question of that number, which has none (AddHintWhereNone);
    // false when it has one by now or is gone. A RuntimeError when the pool cannot take it.
    bool storeNote(const QString &number, const QString &text);

    // The model, read on first use and then kept up to date with every answer recorded here.
    StudyModel &model();
    StudyModel &reloadModel();
    bool hasModel() const { return m_model.has_value(); }

    // The study engine for the windows (study/engine.h). `element` indexes model().elements().
    QDate examDate(const QString &letter);
    void setExamDate(const QString &letter, const QDate &date);
    ElementReadiness readiness(int element);
    std::optional<int> nextQuestion(int element, int avoid = -1);
    std::optional<int> nextMissed(int element, int avoid = -1, const std::vector<int> *among = nullptr);
    int answeredToday();
    // Judges the choice and records a learn row now; the row is kept when the pool refuses it,
    // and the answer says so.
    LearnAnswer recordLearn(int question, int choice);
    // A row of `question` (an index of the model's questions) answered now.
    ProgressRow rowOf(int question, AnswerMode mode, bool right);

Q_SIGNALS:
    // Answers were recorded or an exam date set: what the model says has changed.
    void changed();
    // Kept rows were stored at last, `answers` of them.
    void keptStored(int answers);
    // The pool refused these rows for a reason of its own; they are set aside, the others stored.
    void rowsSetAside(const QStringList &numbers, const QString &reason);
    // The pool was moved or replaced while the session ran, and the pool now at its path is open
    // in its place.
    void poolReopened();

private:
    // Stores the rows, setting aside those refused for a reason of their own; their indexes.
    std::vector<size_t> store(const std::vector<ProgressRow> &rows);
    // The same, and when the file was moved away, once more on the pool now at its path.
    std::vector<size_t> storeFollowing(const std::vector<ProgressRow> &rows);
    void storeTexts();
    void storeText(const KeptText &text);
    // Opens the pool at the path again after the file was moved or replaced; false when no pool
    // is there.
    bool followMovedPool();
    // With the options' refitApart: a fit that is due runs on a thread of its own, on copied
    // reviews; its outcome lands in the model (if it is still the one read) and changed() follows.
    void startRefit();
    // The engine's next question, or its next missed one, noted as asked.
    std::optional<int> ask(int element, int avoid, bool missed, const std::vector<int> *among = nullptr);

    std::shared_ptr<PoolStore> m_store;
    StudyModelOptions m_options;
    Clock m_clock;
    bool m_followOthers = true;
    std::optional<StudyModel> m_model;
    std::vector<ProgressRow> m_kept;
    std::vector<KeptText> m_keptTexts;
    std::vector<ProgressRow> m_setAside;
    QStringList m_asked; // the questions asked lately, while no model is read
    std::int64_t m_dataVersion = -1; // of the pool when the model was read
    QTimer m_retry;
    QThread *m_fitThread = nullptr; // the fit running apart, if any
    quint64 m_modelRead = 0;        // counts the models read
};

// What the student reads when answers cannot be stored: `later` when the pool may take them
// again (it is busy or its disk full), else they are kept until Corvane closes.
QString CannotSaveProgressMessage(const QString &reason, bool later = true);

} // namespace corvane
