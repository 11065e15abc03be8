#pragma once

#include "study/engine.h"
#include "study/progresslog.h"
#include "study/studymodel.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class PoolStore;

// One judged answer, as a window hands it over: which question (its number and the digest of
// its text as answered), how it was given, and whether it was right.
struct Answer
{
    QString number;
    QString digest;
    AnswerMode mode = AnswerMode::Quiz;
    bool right = false;
};

// The student's progress on one pool for as long as the trainer runs: answers are appended to
// the pool's log, or kept in memory when the pool cannot store them, and the model, once read,
// follows every answer. Windows that show progress listen to changed().
class StudySession : public QObject
{
    Q_OBJECT
public:
    explicit StudySession(std::shared_ptr<PoolStore> store);

    PoolStore &store() { return *m_store; }

    // Appends the rows in one transaction and updates the model. When they cannot be stored
    // they are kept in memory from then on, and the first time the message for the student is
    // returned.
    std::optional<QString> record(const std::vector<ProgressRow> &rows);
    // Records one answer, given now by the study engine's clock.
    std::optional<QString> record(const Answer &answer);

    // The model, read on first use and then kept up to date with every answer recorded here;
    // read afresh when another program has changed the pool since (an import, another trainer).
    StudyModel &model();
    StudyModel &reloadModel();
    bool hasModel() const { return m_model.has_value(); }

    const std::vector<ProgressRow> &unsaved() const { return m_unsaved; }

    // The study engine for the windows (study/engine.h). `element` indexes model().elements().
    QDate examDate(const QString &letter);
    void setExamDate(const QString &letter, const QDate &date);
    ElementReadiness readiness(int element);
    std::optional<int> nextQuestion(int element, int avoid = -1);
    int answeredToday();
    LearnAnswer recordLearn(int question, int choice);

Q_SIGNALS:
    // Answers were recorded: what the model says has changed.
    void changed();

private:
    std::shared_ptr<PoolStore> m_store;
    std::optional<StudyModel> m_model;
    std::vector<ProgressRow> m_unsaved;
    bool m_inMemory = false;
    std::int64_t m_dataVersion = -1; // of the pool when the model was read
};

// "Your progress cannot be saved: <reason>. It is kept until Corvane closes."
QString CannotSaveProgressMessage(const QString &reason);

} // namespace corvane
