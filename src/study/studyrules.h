#pragma once

#include "pool/optionaltables.h"
#include "study/answerrules.h"

#include <QList>
#include <QString>

#include <optional>

namespace corvane {

// The exam rules a pool follows: the rows of its table ExamRules, or the US rows for a pool
// without them. A letter without a row is a pool of its own, examined as the US elements are.
class ExamRules
{
public:
    static const ExamRules &us();
    // ISED's Basic and Advanced Qualification (RIC-3), which its bank's importer writes.
    static const ExamRules &ised();
    // The rows an import of an administration's pools writes ("ISED"); empty or unknown: the US rows.
    static const ExamRules &ofAdministration(const QString &administration);
    // The rows as read; none: the US rows.
    static ExamRules of(const QList<ExamRuleRow> &rows);

    const QList<ExamRuleRow> &rows() const { return m_rows; }
    // The row of an element's letter, or the one made for a letter without a row ("Pool X").
    ExamRuleRow rule(const QString &letter) const;
    QString administration() const;

    // The element a number belongs to: its first character.
    static QString elementOf(const QString &number);
    // A number's group ("T1A" of "T1A01", "B-001-001" of "B-001-001-001"); empty for a number
    // too short to have one.
    QString groupOf(const QString &number) const;
    // A group's or a number's section ("T1", "B-001").
    QString sectionOf(const QString &code) const;
    // Whether a syllabus code names a group.
    bool isGroupCode(const QString &code) const;

    // The order elements are listed in: the rows' order, then the others alphabetically.
    bool before(const QString &a, const QString &b) const;
    // Right answers needed on an exam of `asked` questions; the honours mark, 0 where there is none.
    int passMark(const QString &letter, int asked) const;
    int honoursMark(const QString &letter, int asked) const;

private:
    QList<ExamRuleRow> m_rows;
};

// By the US rows, for what has no pool at hand:
// "Technician", "General", "Amateur Extra", or "Pool X" for any other pool letter.
QString ElementName(const QString &letter);
// "Technician (T)": how an element is named in a heading.
QString ElementHeading(const QString &letter);
QString ElementHeading(const QString &name, const QString &letter);

// The order elements are listed in: T, G, E, then the others alphabetically.
bool ElementBefore(const QString &a, const QString &b);

// Right answers needed to pass an exam of one question per group: 26 of 35 for T and G, 37 of
// 50 for E, otherwise ceil(0.74 x groups).
int PassMark(const QString &letter, int groups);

// A question number without the spaces around it, as the trainer shows it.
QString StudyNumber(const QString &number);
// The group of a number ("T1A" of "T1A01"), or empty for a number too short to have one.
QString GroupOf(const QString &number);


} // namespace corvane
