/*
 * Builds the exam rule tables a pool follows and answers questions about question numbers from
 * them. The US and ISED tables are each built once, on first use, as function-local statics. of()
 * filters rows read from a pool and falls back to the US table when none survive. Every lookup
 * goes through rule(), which returns a letter's row or makes a zero-question row for a letter
 * without one, so groupOf, sectionOf, isGroupCode and both marks work for any letter. The free
 * functions at the end apply the US table for callers with no pool.
 */
#include "study/studyrules.h"

#include "core/text.h"

namespace corvane {

namespace {

// Every US row shares the 74 percent share, three-character groups ("T1A") and two-character
// sections. Only the letter, the name, the full question count and the pass mark vary. rule() also
// uses this with 0 questions and a pass mark of 0 for letters without a row.
ExamRuleRow usRow(const QString &letter, const QString &name, int questions, int passMark)
{
    ExamRuleRow row;
    row.element = letter;
    row.name = name;
    row.administration = QStringLiteral("FCC");
    row.licences = name;
    row.draw = QStringLiteral("group");
    row.questions = questions;
    row.passMark = passMark;
    row.passPercent = 74;
    row.groupLength = 3;
    row.sectionLength = 2;
    return row;
}

// Whole numbers, rounded up: the shares have no exact binary form.
int shareOf(int percent, int of)
{
    // Integer ceiling of percent × of / 100, where adding 99 rounds any remainder up. For example,
    // 74 of 35 gives (2590 + 99) / 100 = 26, and 70 of 50 gives 3599 / 100 = 35.
    return (percent * of + 99) / 100;
}

} // namespace

const ExamRules &ExamRules::us()
{
    // Built on the first call and shared by every later caller; C++ makes this local static
    // initialisation thread-safe.
    static const ExamRules rules = [] {
        ExamRules made;
        made.m_rows = {usRow(QStringLiteral("T"), QStringLiteral("Technician"), 35, 26),
                       usRow(QStringLiteral("G"), QStringLiteral("General"), 35, 26),
                       usRow(QStringLiteral("E"), QStringLiteral("Amateur Extra"), 50, 37)};
        return made;
    }();
    return rules;
}

const ExamRules &ExamRules::ised()
{
    static const ExamRules rules = [] {
        // ISED rows differ from US ones in the 70 percent share, an optional honours mark,
        // nine-character groups, five-character sections and shuffled choices.
        auto row = [](const QString &letter, const QString &name, int questions, int passMark,
                      std::optional<int> honours) {
            ExamRuleRow made;
            made.element = letter;
            made.name = name;
            made.administration = QStringLiteral("ISED");
            made.licences = name;
            made.draw = QStringLiteral("group");
            made.questions = questions;
            made.passMark = passMark;
            made.passPercent = 70;
            made.honoursMark = honours;
            made.groupLength = 9;   // B-001-001
            made.sectionLength = 5; // B-001
            made.shuffleChoices = true; // the bank gives the right answer first
            return made;
        };
        ExamRules made;
        made.m_rows = {row(QStringLiteral("B"), QStringLiteral("Basic Qualification"), 100, 70, 80),
                       row(QStringLiteral("A"), QStringLiteral("Advanced Qualification"), 50, 35, std::nullopt)};
        return made;
    }();
    return rules;
}

const ExamRules &ExamRules::ofAdministration(const QString &administration)
{
    // Compares exactly, case included, with the administration name stored in the ISED rows.
    return administration == ised().administration() ? ised() : us();
}

ExamRules ExamRules::of(const QList<ExamRuleRow> &rows)
{
    if (rows.isEmpty())
        return us();
    ExamRules rules;
    // Each row is copied by value, so the trim changes only the stored copy. A row is dropped when
    // its trimmed letter is not exactly one character or either length is below 1, since groupOf
    // and sectionOf slice codes by those lengths.
    for (ExamRuleRow row : rows) {
        row.element = Trim(row.element);
        if (row.element.size() != 1 || row.groupLength < 1 || row.sectionLength < 1)
            continue; // not a row the engine can follow
        rules.m_rows << row;
    }
    // If every row was dropped, the result is the US table, so of() never returns an empty table.
    return rules.m_rows.isEmpty() ? us() : rules;
}

ExamRuleRow ExamRules::rule(const QString &letter) const
{
    for (const ExamRuleRow &row : m_rows) {
        if (row.element == letter)
            return row;
    }
    // For an unknown letter, the row has no fixed question count, so passMark falls back to the
    // percent share and honoursMark returns 0. Its lengths and administration come from the first
    // row, so a stray letter in an ISED pool is sliced as ISED codes are. The pass percent stays
    // at the US 74.
    ExamRuleRow made = usRow(letter, QStringLiteral("Pool ") + letter, 0, 0);
    if (!m_rows.isEmpty()) {
        made.groupLength = m_rows.first().groupLength;
        made.sectionLength = m_rows.first().sectionLength;
        made.administration = m_rows.first().administration;
    }
    return made;
}

QString ExamRules::administration() const
{
    // Empty only for a table with no rows, which us(), ised() and of() never return.
    return m_rows.isEmpty() ? QString() : m_rows.first().administration;
}

QString ExamRules::elementOf(const QString &number)
{
    return Trim(number).left(1);
}

QString ExamRules::groupOf(const QString &number) const
{
    const QString trimmed = Trim(number);
    if (trimmed.isEmpty())
        return QString();
    const int length = rule(trimmed.left(1)).groupLength;
    // A number shorter than the group length has no group. With US rows, "T1" gives an empty
    // string and "T1A01" gives "T1A".
    return trimmed.size() >= length ? trimmed.left(length) : QString();
}

QString ExamRules::sectionOf(const QString &code) const
{
    const QString trimmed = Trim(code);
    if (trimmed.isEmpty())
        return QString();
    // Unlike groupOf, a code shorter than the section length comes back whole, because left()
    // stops at the end.
    return trimmed.left(rule(trimmed.left(1)).sectionLength);
}

bool ExamRules::isGroupCode(const QString &code) const
{
    // The code is not trimmed here, so a code with surrounding spaces is never a group code.
    return !code.isEmpty() && code.size() == rule(code.left(1)).groupLength;
}

bool ExamRules::before(const QString &a, const QString &b) const
{
    // A letter's rank is its row index, and every letter without a row shares the rank after the
    // last row. Ties fall back to string comparison, so with US rows the order is T, G, E, A, Z.
    auto rank = [this](const QString &letter) {
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].element == letter)
                return static_cast<int>(i);
        }
        return static_cast<int>(m_rows.size());
    };
    const int rankA = rank(a);
    const int rankB = rank(b);
    if (rankA != rankB)
        return rankA < rankB;
    return a < b;
}

int ExamRules::passMark(const QString &letter, int asked) const
{
    const ExamRuleRow row = rule(letter);
    // The table's mark applies only when the exam asks exactly the table's question count; any
    // other size takes the rounded-up percent share. With ISED B, 100 asked gives 70, while 60
    // asked gives shareOf(70, 60) = 42.
    if (row.questions > 0 && asked == row.questions)
        return row.passMark;
    return shareOf(row.passPercent, asked);
}

int ExamRules::honoursMark(const QString &letter, int asked) const
{
    const ExamRuleRow row = rule(letter);
    if (!row.honoursMark)
        return 0;
    if (row.questions > 0 && asked == row.questions)
        return *row.honoursMark;
    // Scales the honours mark to the exam size, rounded up. ISED B has honours 80 of 100, so 30
    // asked gives (2400 + 99) / 100 = 24.
    return row.questions > 0 ? (*row.honoursMark * asked + row.questions - 1) / row.questions : 0;
}

QString ElementName(const QString &letter)
{
    return ExamRules::us().rule(letter).name;
}

QString ElementHeading(const QString &letter)
{
    return ElementHeading(ElementName(letter), letter);
}

QString ElementHeading(const QString &name, const QString &letter)
{
    return QStringLiteral("%1 (%2)").arg(name, letter);
}

bool ElementBefore(const QString &a, const QString &b)
{
    return ExamRules::us().before(a, b);
}

int PassMark(const QString &letter, int groups)
{
    // Here `groups` is the exam size. T with 35 gives the table's 26, and T with 20 gives
    // shareOf(74, 20) = 15.
    return ExamRules::us().passMark(letter, groups);
}

QString StudyNumber(const QString &number)
{
    return Trim(number);
}

QString GroupOf(const QString &number)
{
    return ExamRules::us().groupOf(number);
}

} // namespace corvane
