/*
 * Builds the study view of a pool from its SQLite file. read() takes the exam rules first, because
 * readQuestions() asks them for every number's group, section and element order; it then reads the
 * questions and the exam dates. readQuestions() streams the pool records once: it digests each
 * question's texts, chains repeats of a number through nextSame and collects question indexes by
 * group code. It then keeps the groups the Syllabus allows, orders the elements by the rules and
 * splits each element's groups into titled subelements. Questions, groups and elements refer to
 * one another by index into the three vectors.
 */
#include "study/poolstructure.h"

#include "pool/optionaltables.h"
#include "pool/questionnumber.h"
#include "pool/sqlite.h"
#include "pool/tablereader.h"
#include "study/engine.h"
#include "study/progresslog.h"
#include "study/studyrules.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace corvane {

namespace {

// Its codes are normalised by StudyNumber and never empty, so readQuestions() can take their first
// character as an element letter.
struct Syllabus
{
    std::map<QString, QString> titles; // code -> title, subelements and groups
    std::set<QString> groups;          // codes of groups
};

Syllabus readSyllabus(SqliteDb &db, const ExamRules &rules)
{
    Syllabus syllabus;
    for (const SyllabusRow &row : ReadSyllabusTitles(db)) {
        const QString code = StudyNumber(row.code);
        if (code.isEmpty())
            continue;
        // A code listed twice keeps the title of its last row.
        syllabus.titles[code] = row.title;
        if (rules.isGroupCode(code))
            syllabus.groups.insert(code);
    }
    return syllabus;
}

} // namespace

PoolStructure PoolStructure::read(SqliteDb &db)
{
    PoolStructure pool;
    pool.m_rules = ExamRules::of(ReadExamRules(db));
    pool.readQuestions(db);
    // A row is skipped when its upper-cased element letter names no element or its date is not
    // yyyy-MM-dd; a later row for the same element replaces the earlier date.
    for (const ExamDateRow &row : ReadExamDates(db)) {
        const int element = pool.elementIndex(StudyNumber(row.element).toUpper());
        const QDate date = QDate::fromString(StudyNumber(row.date), QStringLiteral("yyyy-MM-dd"));
        if (element >= 0 && date.isValid())
            pool.m_elements[size_t(element)].examDate = date;
    }
    return pool;
}

void PoolStructure::readQuestions(SqliteDb &db)
{
    const Syllabus syllabus = readSyllabus(db, m_rules);
    std::map<QString, std::vector<int>> byGroup; // group code -> questions, codes sorted
    const std::int64_t records = CountPoolRecords(db);
    // The count only sizes storage; records without a number are skipped below, so fewer questions
    // may result.
    m_questions.reserve(static_cast<size_t>(records));
    m_byNumber.reserve(static_cast<size_t>(records));
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QString lastGroup;
    std::vector<int> *lastQuestions = nullptr;
    ForEachPoolRecord(db, [&](std::int64_t rowid, const std::array<QByteArrayView, 7> &fields) {
        // Columns as they were: 1 GNumber, 2..7 Question, A, B, C, D, answer.
        auto bytes = [&](int column) { return fields[size_t(column - 1)]; };
        const QString number = StudyNumber(QString::fromUtf8(bytes(1)));
        if (number.isEmpty())
            return;
        StudyQuestion question;
        question.rowid = rowid;
        question.number = number;
        // The scan stops at the first byte of 0x80 or above; only records that are all ASCII skip
        // the round trip through QString.
        bool ascii = true;
        for (int column = 2; column <= 7 && ascii; ++column) {
            for (const char c : bytes(column))
                ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        }
        QByteArray digest;
        if (ascii) {
            // SQLite's bytes are then exactly the UTF-8 of the texts.
            digest = QuestionDigestOf(hash, {bytes(2), bytes(3), bytes(4), bytes(5), bytes(6), bytes(7)});
        } else {
            // As the texts read: bytes that are not UTF-8 become what a window shows of them.
            std::array<QByteArray, 6> texts;
            for (int column = 2; column <= 7; ++column)
                texts[size_t(column - 2)] = QString::fromUtf8(bytes(column)).toUtf8();
            digest = QuestionDigestOf(hash, {texts[0], texts[1], texts[2], texts[3], texts[4], texts[5]});
        }
        // The lower-case hex of a SHA-1 is 40 characters, the size of the digest array.
        std::memcpy(question.digest.data(), digest.constData(), question.digest.size());
        question.right = RightChoice(QString::fromUtf8(bytes(7)));
        const int index = static_cast<int>(m_questions.size());
        // insert() returns the first index stored for this number. When that is an earlier
        // question, the new one is linked at the end of that number's nextSame chain: a number
        // seen at 5 and 9 and now at 12 gives 5, then 9, then 12. The walk runs before push_back,
        // so it touches only stored questions.
        const int first = m_byNumber.insert(number.toUtf8(), index);
        if (first != index) {
            int last = first;
            while (m_questions[size_t(last)].nextSame >= 0)
                last = m_questions[size_t(last)].nextSame;
            m_questions[size_t(last)].nextSame = index;
        }
        m_questions.push_back(question);
        // Questions in no group are still stored, with group -1.
        const QString group = m_rules.groupOf(number);
        if (group.isEmpty())
            return;
        // A pool lists a group's questions together, mostly.
        if (!lastQuestions || group != lastGroup) {
            lastGroup = group;
            lastQuestions = &byGroup[group];
        }
        lastQuestions->push_back(index);
    });

    // An element's groups are its Syllabus groups when the Syllabus names any for it.
    std::set<QChar> syllabusElements;
    for (const QString &group : syllabus.groups)
        syllabusElements.insert(group.at(0));
    std::map<QString, std::vector<int>> groupsOfElement;
    // byGroup runs in code order, so groups get their indexes sorted by code. When the Syllabus
    // has groups for a letter but not this one, the group is dropped and its questions keep group
    // -1.
    for (auto &[code, questions] : byGroup) {
        if (syllabusElements.count(code.at(0)) && !syllabus.groups.count(code))
            continue;
        const int index = static_cast<int>(m_groups.size());
        StudyGroup group;
        group.code = code;
        group.questions = std::move(questions);
        for (const int question : group.questions)
            m_questions[size_t(question)].group = index;
        m_groups.push_back(std::move(group));
        groupsOfElement[code.left(1)].push_back(index);
    }
    std::vector<QString> letters;
    for (const auto &entry : groupsOfElement)
        letters.push_back(entry.first);
    // Element letters are ordered by the rules, not alphabetically.
    std::sort(letters.begin(), letters.end(),
              [this](const QString &a, const QString &b) { return m_rules.before(a, b); });
    for (const QString &letter : letters) {
        StudyElement element;
        element.letter = letter;
        element.groups = groupsOfElement[letter];
        element.name = m_rules.rule(letter).name;
        element.passMark = m_rules.passMark(letter, static_cast<int>(element.groups.size()));
        element.honoursMark = m_rules.honoursMark(letter, static_cast<int>(element.groups.size()));
        for (const int g : element.groups) {
            // The element's index is the size of m_elements before it is pushed, which is its
            // final position.
            m_groups[size_t(g)].element = static_cast<int>(m_elements.size());
            const QString code = m_rules.sectionOf(m_groups[size_t(g)].code);
            // A new subelement starts whenever the section differs from the previous group's;
            // groups come in code order, so T1A and T1B share T1 and T2A starts T2.
            if (element.subelements.empty() || element.subelements.back().code != code) {
                StudySubelement part;
                part.code = code;
                const auto title = syllabus.titles.find(code);
                // Without a Syllabus title, a two-character section ending in an ASCII digit gets
                // TopicName of that digit, e.g. "T3" gets TopicName(3); any other section stays
                // untitled.
                if (title != syllabus.titles.end())
                    part.title = title->second;
                else if (code.size() == 2 && code.at(1).isDigit() && code.at(1).unicode() < 128)
                    part.title = TopicName(code.at(1).unicode() - '0');
                element.subelements.push_back(part);
            }
            element.subelements.back().groups.push_back(g);
            m_groups[size_t(g)].part = static_cast<int>(element.subelements.size()) - 1;
        }
        m_elements.push_back(std::move(element));
    }
}

int PoolStructure::firstOf(const QString &number) const
{
    return m_byNumber.value(number.toUtf8());
}

// A linear scan with an exact, case-sensitive match; read() upper-cases the letters it looks up.
int PoolStructure::elementIndex(const QString &letter) const
{
    for (size_t i = 0; i < m_elements.size(); ++i) {
        if (m_elements[i].letter == letter)
            return static_cast<int>(i);
    }
    return -1;
}

int PoolStructure::elementOf(int question) const
{
    // An index out of range gives -1 instead of failing.
    if (question < 0 || static_cast<size_t>(question) >= m_questions.size())
        return -1;
    const int group = m_questions[size_t(question)].group;
    return group >= 0 ? m_groups[size_t(group)].element : -1;
}

std::optional<qint64> PoolStructure::examMoment(int element, qint64 now) const
{
    // at() throws std::out_of_range for an element that does not exist.
    const QDate &date = m_elements.at(size_t(element)).examDate;
    if (!ExamDateApplies(date, now))
        return std::nullopt;
    // Later on the exam's own day: taken now.
    return std::max(ExamMoment(date), now);
}

} // namespace corvane
