#pragma once

#include "study/numberindex.h"
#include "study/studyrules.h"

#include <QByteArrayView>
#include <QDate>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

class SqliteDb;

// A question of the pool as studying sees it; fixed for as long as the pool is read.
struct StudyQuestion
{
    // First, where reading the log looks for every answer's question: one cache line or two.
    std::array<char, 40> digest{}; // lower-case hex, as the log holds it
    int nextSame = -1;   // the next question of the same number, for pools that repeat one
    int group = -1;      // -1: not in any exam group
    std::int64_t rowid = 0;
    QString number; // without surrounding spaces
    int right = 0;  // the choice (1-4) its answer field marks right; 0: none, it cannot be asked

    bool askable() const { return right >= 1 && right <= 4; }
    QString digestText() const { return QString::fromLatin1(digest.data(), qsizetype(digest.size())); }
};

struct StudyGroup
{
    QString code; // "T1A"
    int element = -1;
    int part = -1; // its subelement among its element's: the topic a student sees
    std::vector<int> questions;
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
    QString name; // "Technician", "Basic Qualification"
    std::vector<int> groups;
    std::vector<StudySubelement> subelements;
    int passMark = 0;
    int honoursMark = 0; // 0: the exam has none
    QDate examDate; // from the pool's ExamDates, or set for a session; invalid: none
};

// The pool's questions in exam groups and elements, under the pool's exam rules. Groups come from
// the pool's Syllabus table where it has one for an element, else from the numbers as the rules
// cut them.
class PoolStructure
{
public:
    // Reads the exam rules, the questions, the Syllabus and the ExamDates.
    static PoolStructure read(SqliteDb &db);

    const ExamRules &rules() const { return m_rules; }
    const std::vector<StudyElement> &elements() const { return m_elements; }
    const std::vector<StudyGroup> &groups() const { return m_groups; }
    const std::vector<StudyQuestion> &questions() const { return m_questions; }
    int elementIndex(const QString &letter) const;
    // The element of a question in an exam group; -1 for one in none.
    int elementOf(int question) const;
    // The first question of a number (UTF-8, without surrounding spaces), in pool order; -1: none.
    int firstOf(QByteArrayView number) const { return m_byNumber.value(number.data(), number.size()); }
    int firstOf(const QString &number) const;

    void setExamDate(int element, const QDate &date) { m_elements.at(size_t(element)).examDate = date; }
    // The moment of the element's exam while its date applies at `now`.
    std::optional<qint64> examMoment(int element, qint64 now) const;

private:
    void readQuestions(SqliteDb &db);

    ExamRules m_rules;
    std::vector<StudyQuestion> m_questions;
    std::vector<StudyGroup> m_groups;
    std::vector<StudyElement> m_elements;
    NumberIndex m_byNumber; // UTF-8 number -> its first question
};

} // namespace corvane
