#pragma once

#include "study/numberindex.h"
#include "study/progresslog.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

class SqliteDb;

struct StudyQuestion
{
    std::int64_t rowid = 0;
    QString number; // without surrounding spaces
    std::array<char, 40> digest{}; // lower-case hex, as the log holds it
    int group = -1;      // -1: not in any exam group
    int nextSame = -1;   // the next question of the same number, for pools that repeat one
    qint64 latestAt = 0; // the latest quiz or exam answer, seconds since the epoch
    bool answered = false;
    bool known = false;
};

struct StudyGroup
{
    QString code; // "T1A"
    int element = -1;
    std::vector<int> questions;
    int known = 0;
};

struct StudySubelement
{
    QString code; // "T1"
    QString title;
    std::vector<int> groups;
};

struct StudyElement
{
    QString letter;
    std::vector<int> groups;
    std::vector<StudySubelement> subelements;
    int passMark = 0;
};

// Where an element stands: what the progress report and window show.
struct ElementSummary
{
    struct Part
    {
        QString code;
        QString title;
        int known = 0;
        int total = 0;
    };
    QString letter;
    double probability = 0;
    int percent = 0;
    int known = 0;
    int questions = 0;
    int passMark = 0;
    int groups = 0;
    std::vector<Part> parts;
};

// Readiness of each element at the end of a local calendar day with answers.
struct HistoryPoint
{
    QDate day;
    std::vector<int> percents; // by element index
};

// The pool's questions in exam groups, what the progress log says the student knows of them,
// and the known count of every group, kept up to date answer by answer.
//
// A question is known when its latest quiz or exam answer (by time, then by the order written)
// is right and was given to the question as it reads now (same digest). Groups come from the
// pool's Syllabus table where it has one for an element, else from the first three characters
// of the numbers.
class StudyModel
{
public:
    // Reads the pool, its Syllabus and its progress log; `unsaved` are answers of this session
    // that the pool could not store, taken as written after the log.
    static StudyModel load(SqliteDb &db, const std::vector<ProgressRow> &unsaved = {});
    // The same without the history, for the report, which shows only today.
    static StudyModel loadToday(SqliteDb &db);

    const std::vector<StudyElement> &elements() const { return m_elements; }
    const std::vector<StudyGroup> &groups() const { return m_groups; }
    const std::vector<StudyQuestion> &questions() const { return m_questions; }
    int elementIndex(const QString &letter) const;

    double probability(int element) const;
    ElementSummary summary(int element) const;
    const std::vector<HistoryPoint> &history() const { return m_history; }

    // Takes one answer into account just written to the log.
    void apply(const ProgressRow &row);

    // The first question of a number, in pool order.
    std::optional<int> questionOf(const QString &number) const;
    // The next question after the one of `number`, in pool order, of the same element (first
    // letter), wrapping around, that is not known; nothing when all are known.
    std::optional<int> nextToLearn(const QString &number) const;

private:
    struct Event
    {
        qint64 at = 0;
        int question = -1; // -1: an answer that only marks its day
        bool known = false;
    };
    void readPool(SqliteDb &db);
    void readLog(SqliteDb &db, const std::vector<ProgressRow> &unsaved);
    // The number and the digest as UTF-8, as SQLite hands them over.
    void addEvents(const char *number, qsizetype numberSize, qint64 at, AnswerMode mode,
                   bool correct, const char *digest, qsizetype digestSize);
    int firstOf(const QString &number) const;
    void replay(bool withHistory);
    void setKnown(StudyQuestion &question, bool known);
    std::vector<int> percents() const;

    std::vector<StudyQuestion> m_questions;
    std::vector<StudyGroup> m_groups;
    std::vector<StudyElement> m_elements;
    NumberIndex m_byNumber; // UTF-8 number -> its first question
    std::vector<Event> m_events;
    std::vector<HistoryPoint> m_history;
};

// The progress report: per element a heading line, then an indented line per subelement.
QString SummaryLine(const ElementSummary &summary);
QString PartLine(const ElementSummary::Part &part);
QStringList ProgressReport(const StudyModel &model);

} // namespace corvane
