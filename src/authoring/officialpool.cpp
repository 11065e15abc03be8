#include "authoring/officialpool.h"

#include <QHash>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace corvane {

namespace {

constexpr char16_t kNoBreakSpace = 0x00A0;
constexpr char16_t kByteOrderMark = 0xFEFF;

bool isUpper(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

bool isAsciiLetter(QChar c)
{
    return isUpper(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

qsizetype skipSpaces(QStringView s, qsizetype i)
{
    while (i < s.size() && s[i].isSpace())
        ++i;
    return i;
}

qsizetype skipDigits(QStringView s, qsizetype i)
{
    while (i < s.size() && isDigit(s[i]))
        ++i;
    return i;
}

// Ends a word: the end of the text or anything but a letter or digit.
bool endsWord(QStringView s, qsizetype i)
{
    return i >= s.size() || !s[i].isLetterOrNumber();
}

QChar letterOf(qsizetype choice)
{
    return QLatin1Char(static_cast<char>('A' + choice));
}

// Joins a wrapped line to a field with one space; a no-break space becomes a plain one so that
// the pool's text compares and trims like typed text.
void appendPart(QString &field, QStringView part)
{
    if (part.isEmpty())
        return;
    // "quarter-" at the end of a line and "wave" on the next are one word.
    const bool hyphenated = field.size() >= 2 && field.back() == QLatin1Char('-')
                            && field.at(field.size() - 2).isLetterOrNumber();
    if (!field.isEmpty() && !hyphenated)
        field += QLatin1Char(' ');
    const qsizetype from = field.size();
    field += part;
    for (qsizetype i = from; i < field.size(); ++i) {
        if (field.at(i) == QChar(kNoBreakSpace))
            field[i] = QLatin1Char(' ');
    }
}

bool mentionsRemoval(QStringView s)
{
    for (const char *word : {"removed", "deleted", "withdrawn"}) {
        if (s.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Consumes a whole word (any letter case) and the blanks and punctuation after it.
bool eatWord(QStringView &s, const char *word)
{
    const QLatin1String w(word);
    if (!s.startsWith(w, Qt::CaseInsensitive) || !endsWord(s, w.size()))
        return false;
    qsizetype i = w.size();
    while (i < s.size() && !s[i].isLetterOrNumber())
        ++i;
    s = s.mid(i);
    return true;
}

// A question text that is only a notice of its withdrawal: "Question removed", "[Deleted
// February 2015]", "This question has been withdrawn". The word must come first, so that a real
// question such as "What happens when power is removed?" stays.
bool isRemovalNotice(QStringView question)
{
    qsizetype i = 0;
    while (i < question.size() && !question[i].isLetterOrNumber())
        ++i;
    QStringView s = question.mid(i);
    eatWord(s, "this");
    if (eatWord(s, "question")) {
        if (eatWord(s, "has"))
            eatWord(s, "been");
        else if (!eatWord(s, "was"))
            eatWord(s, "is");
    }
    return eatWord(s, "removed") || eatWord(s, "deleted") || eatWord(s, "withdrawn");
}

struct IdLine
{
    QString number;
    int answer = 0; // 1 to 4; 0 when the letter is missing or wrong
    QString fault;
    bool removed = false;
    QString reference;
    // Text after the letter and reference: the start of the question, which may be a removal
    // notice ("*** QUESTION REMOVED BY QPC ...").
    QStringView rest;
};

// "T1A01 (C) [97.1]", also "***G1E10 (D) *** QUESTION REMOVED", "G6A15(C)", "E2B03 D)".
// A number typed with a lower-case letter ("T1a01") is the same number.
std::optional<IdLine> parseIdLine(QStringView t)
{
    qsizetype i = 0;
    while (i < t.size() && (t[i] == QLatin1Char('*') || t[i].isSpace()))
        ++i;
    if (t.size() - i < 5 || !isAsciiLetter(t[i]) || !isDigit(t[i + 1]) || !isAsciiLetter(t[i + 2])
        || !isDigit(t[i + 3]) || !isDigit(t[i + 4]) || !endsWord(t, i + 5))
        return std::nullopt;
    IdLine id;
    id.number = t.mid(i, 5).toString().toUpper();
    const QStringView rest = t.mid(i + 5);

    // The letter needs at least one of its parentheses, so a bare word is never taken for it.
    qsizetype j = skipSpaces(rest, 0);
    const bool open = j < rest.size() && rest[j] == QLatin1Char('(');
    if (open)
        j = skipSpaces(rest, j + 1);
    bool found = false;
    if (j < rest.size() && rest[j].isLetter() && endsWord(rest, j + 1)) {
        const qsizetype k = skipSpaces(rest, j + 1);
        const bool close = k < rest.size() && rest[k] == QLatin1Char(')');
        if (open || close) {
            found = true;
            const QChar letter = rest[j].toUpper();
            if (letter >= QLatin1Char('A') && letter <= QLatin1Char('D'))
                id.answer = letter.unicode() - 'A' + 1;
            else
                id.fault = QStringLiteral("answer letter %1 is not A, B, C or D").arg(rest[j]);
            j = close ? k + 1 : j + 1;
        }
    }
    if (!found) {
        // "E9H03 DELETED February 1, 2016"
        id.removed = mentionsRemoval(rest);
        id.fault = QStringLiteral("no answer letter such as (C) after the number");
        return id;
    }

    j = skipSpaces(rest, j);
    if (j < rest.size() && rest[j] == QLatin1Char('[')) {
        // A missing "]" leaves the reference running to the end of the line.
        qsizetype close = rest.indexOf(QLatin1Char(']'), j + 1);
        if (close < 0)
            close = rest.size();
        QString reference = rest.mid(j + 1, close - j - 1).toString();
        // A no-break space becomes a plain one here too, as in every other field.
        reference.replace(QChar(kNoBreakSpace), QLatin1Char(' '));
        id.reference = reference.trimmed();
        j = close + 1;
    }
    QStringView tail = rest.mid(qMin(j, rest.size()));
    while (!tail.isEmpty() && (tail.front() == QLatin1Char('*') || tail.front().isSpace()))
        tail = tail.mid(1);
    while (!tail.isEmpty() && (tail.back() == QLatin1Char('*') || tail.back().isSpace()))
        tail.chop(1);
    id.rest = tail;
    return id;
}

// "SUBELEMENT T1 - ..." or a group heading "T1A - ..." / "E1A Operating Standards: ...".
bool isHeading(QStringView t)
{
    const QLatin1String subelement("SUBELEMENT");
    if (t.startsWith(subelement, Qt::CaseInsensitive) && endsWord(t, subelement.size()))
        return true;
    return t.size() >= 3 && isUpper(t[0]) && isDigit(t[1]) && isUpper(t[2]) && endsWord(t, 3);
}

bool isSeparator(QStringView t)
{
    if (t.isEmpty())
        return false;
    // "~~~end of question pool text~~~"
    if (t.startsWith(QLatin1String("~~")))
        return true;
    for (const QChar c : t) {
        if (c != QLatin1Char('~'))
            return false;
    }
    return true;
}

// 0 to 3 for a line starting "A." to "D." and a blank (or nothing), else -1. The choice that
// comes next (`expected`) may also have its text glued to the marker ("D.A DX spotting"),
// unless that looks like an abbreviation ("A.C. power").
int choiceIndex(QStringView t, qsizetype expected)
{
    if (t.size() < 2 || t[0] < QLatin1Char('A') || t[0] > QLatin1Char('D') || t[1] != QLatin1Char('.'))
        return -1;
    const int index = t[0].unicode() - 'A';
    if (t.size() > 2 && !t[2].isSpace()) {
        if (index != expected || !t[2].isLetterOrNumber() || (t.size() > 3 && t[3] == QLatin1Char('.')))
            return -1;
    }
    return index;
}

bool isDashOrSpace(QChar c)
{
    return c.isSpace() || c == QLatin1Char('-') || c == QChar(0x2013) || c == QChar(0x2014)
           || c == QChar(kNoBreakSpace);
}

QString trimDashes(QStringView s)
{
    while (!s.isEmpty() && isDashOrSpace(s.front()))
        s = s.mid(1);
    while (!s.isEmpty() && isDashOrSpace(s.back()))
        s.chop(1);
    QString text = s.toString();
    text.replace(QChar(kNoBreakSpace), QLatin1Char(' '));
    return text;
}

// The line that ends the errata of a release document: "FCC Element 2 Question Pool Syllabus".
bool endsErrata(QStringView t)
{
    return t.endsWith(QLatin1String("Question Pool Syllabus"), Qt::CaseInsensitive);
}

// Collects the syllabus from the headings: the first time a group heads a paragraph is the
// syllabus pages, the second time is where it heads its questions.
class SyllabusReader
{
public:
    void heading(QStringView t)
    {
        m_open = nullptr;
        m_blankEnds = true;
        const QLatin1String subelement("SUBELEMENT");
        if (t.startsWith(subelement, Qt::CaseInsensitive)) {
            subelementLine(t.mid(subelement.size()));
            return;
        }
        const QString code = t.left(3).toString();
        const QString title = trimDashes(t.mid(3));
        if (!m_entries.contains(code)) {
            m_order << code;
            m_entries.insert(code, SyllabusEntry{code, title, -1});
            m_open = &m_entries[code].title;
        } else if (!m_bodyTitles.contains(code)) {
            // Page breaks between a heading and its first question are no paragraph ends.
            m_open = &m_bodyTitles[code];
            *m_open = title;
            m_blankEnds = false;
        }
    }

    // A line between records that is no heading: the open paragraph goes on, or ends when blank.
    void line(QStringView t)
    {
        if (!m_open)
            return;
        if (t.isEmpty()) {
            if (m_blankEnds)
                m_open = nullptr;
            return;
        }
        appendPart(*m_open, t);
    }

    void endParagraph() { m_open = nullptr; }

    QList<SyllabusEntry> entries() const
    {
        QList<SyllabusEntry> result;
        for (const QString &code : m_order) {
            SyllabusEntry entry = m_entries.value(code);
            const QString body = m_bodyTitles.value(code);
            if (!body.isEmpty())
                entry.title = body;
            result << entry;
        }
        return result;
    }

private:
    void subelementLine(QStringView s)
    {
        const qsizetype i = skipSpaces(s, 0);
        if (s.size() - i < 2 || !isUpper(s[i]) || !isDigit(s[i + 1]) || !endsWord(s, i + 2))
            return;
        SyllabusEntry entry;
        entry.code = s.mid(i, 2).toString();
        const QStringView rest = s.mid(i + 2);
        const qsizetype bracket = rest.indexOf(QLatin1Char('['));
        entry.title = trimDashes(bracket < 0 ? rest : rest.left(bracket));
        if (bracket >= 0) {
            const qsizetype from = skipSpaces(rest, bracket + 1);
            const qsizetype to = skipDigits(rest, from);
            if (to > from && to - from < 6)
                entry.examQuestions = rest.mid(from, to - from).toInt();
        }
        // The syllabus pages come first and have the say; the pool's own headings repeat them.
        if (!m_entries.contains(entry.code)) {
            m_order << entry.code;
            m_entries.insert(entry.code, entry);
        }
    }

    QStringList m_order;
    QHash<QString, SyllabusEntry> m_entries;
    QHash<QString, QString> m_bodyTitles;
    QString *m_open = nullptr;
    bool m_blankEnds = true;
};

struct Record
{
    int line = 0;
    IdLine id;
    int faultLine = 0;
    QString fault;
    QString question;
    QStringList choices;
};

void finish(Record &record, OfficialPool &pool)
{
    if (record.id.removed || isRemovalNotice(record.question)) {
        pool.removed << record.id.number;
        return;
    }
    int faultLine = record.line;
    QString fault = record.id.fault;
    if (fault.isEmpty() && !record.fault.isEmpty()) {
        faultLine = record.faultLine;
        fault = record.fault;
    }
    if (fault.isEmpty() && record.question.isEmpty())
        fault = QStringLiteral("no question text");
    if (fault.isEmpty() && record.choices.size() < 4)
        fault = QStringLiteral("no choice %1").arg(letterOf(record.choices.size()));
    for (qsizetype c = 0; fault.isEmpty() && c < record.choices.size(); ++c) {
        if (record.choices.at(c).isEmpty())
            fault = QStringLiteral("choice %1 has no text").arg(letterOf(c));
    }
    if (!fault.isEmpty()) {
        pool.problems << OfficialProblem{faultLine, record.id.number + QStringLiteral(": ") + fault, 0,
                                         record.id.number};
        return;
    }
    OfficialQuestion question;
    question.line = record.line;
    question.number = record.id.number;
    question.question = record.question;
    question.choices = record.choices;
    question.answer = record.id.answer;
    question.figure = FigureNamedIn(question.question);
    question.reference = record.id.reference;
    pool.questions << question;
}

} // namespace

QString FigureNamedIn(QStringView text)
{
    const QLatin1String figure("figure");
    for (qsizetype at = text.indexOf(figure, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(figure, at + 1, Qt::CaseInsensitive)) {
        // "configure" and "noise figure of 2 dB" are no figure names.
        if (at > 0 && text[at - 1].isLetter())
            continue;
        const qsizetype name = skipSpaces(text, at + figure.size());
        if (name == at + figure.size() || name >= text.size() || !text[name].isLetter()
            || text[name].unicode() > 0x7F)
            continue;
        const qsizetype firstDigits = skipDigits(text, name + 1);
        if (firstDigits < text.size() && text[firstDigits] == QLatin1Char('-')) {
            const qsizetype secondDigits = skipDigits(text, firstDigits + 1);
            if (secondDigits > firstDigits + 1 && endsWord(text, secondDigits))
                return text.mid(name, secondDigits - name).toString().toUpper();
        } else if (firstDigits > name + 1 && endsWord(text, firstDigits)) {
            // "figure T1" names the same figure as "figure T-1".
            return text[name].toUpper() + QStringLiteral("-")
                   + text.mid(name + 1, firstDigits - name - 1).toString();
        }
    }
    return QString();
}

namespace {

// The line number of the line that ends the errata, or 0 when the text has none.
int errataEnd(QStringView all)
{
    int lineNumber = 0;
    for (qsizetype pos = 0; pos < all.size();) {
        qsizetype end = pos;
        while (end < all.size() && all[end] != QLatin1Char('\n') && all[end] != QLatin1Char('\r'))
            ++end;
        ++lineNumber;
        if (endsErrata(all.mid(pos, end - pos).trimmed()))
            return lineNumber;
        pos = end + ((end + 1 < all.size() && all[end] == QLatin1Char('\r')
                      && all[end + 1] == QLatin1Char('\n'))
                         ? 2
                         : 1);
    }
    return 0;
}

} // namespace

OfficialPool ParseOfficialPool(const QString &text)
{
    OfficialPool pool;
    const QStringView all(text);
    std::optional<Record> record;
    SyllabusReader syllabus;
    QHash<QString, int> seen; // number -> line of its ID line
    const int skipThrough = errataEnd(all);
    int lineNumber = 0;
    for (qsizetype pos = 0; pos < all.size();) {
        qsizetype end = pos;
        while (end < all.size() && all[end] != QLatin1Char('\n') && all[end] != QLatin1Char('\r'))
            ++end;
        QStringView line = all.mid(pos, end - pos);
        pos = end + ((end + 1 < all.size() && all[end] == QLatin1Char('\r')
                      && all[end + 1] == QLatin1Char('\n'))
                         ? 2
                         : 1);
        ++lineNumber;
        while (!line.isEmpty() && line.front() == QChar(kByteOrderMark))
            line = line.mid(1);
        const QStringView t = line.trimmed();
        if (lineNumber <= skipThrough)
            continue; // errata: they quote headings and records that are not the pool's

        if (std::optional<IdLine> id = parseIdLine(t)) {
            if (record)
                finish(*record, pool);
            syllabus.endParagraph();
            const auto first = seen.constFind(id->number);
            if (first != seen.constEnd())
                pool.duplicates << OfficialProblem{lineNumber,
                                                   QStringLiteral("%1: comes twice, on lines %2 and %3")
                                                       .arg(id->number)
                                                       .arg(first.value())
                                                       .arg(lineNumber),
                                                   first.value(), id->number};
            else
                seen.insert(id->number, lineNumber);
            record.emplace();
            record->line = lineNumber;
            record->id = *id;
            appendPart(record->question, id->rest);
            continue;
        }
        if (isSeparator(t) || isHeading(t)) {
            if (record)
                finish(*record, pool);
            record.reset();
            if (isHeading(t))
                syllabus.heading(t);
            else
                syllabus.endParagraph();
            continue;
        }
        if (!record) {
            syllabus.line(t); // prose between records, or a heading's paragraph going on
            continue;
        }
        if (t.isEmpty()) {
            // A blank line ends a record only once its last choice has begun.
            if (record->choices.size() == 4) {
                finish(*record, pool);
                record.reset();
            }
            continue;
        }
        const int choice = choiceIndex(t, record->choices.size());
        if (choice < 0) {
            appendPart(record->choices.isEmpty() ? record->question : record->choices.last(), t);
            continue;
        }
        if (choice == record->choices.size()) {
            record->choices << QString();
            appendPart(record->choices.last(), t.mid(2).trimmed());
        } else if (record->fault.isEmpty()) {
            record->faultLine = lineNumber;
            record->fault = choice < record->choices.size()
                                ? QStringLiteral("choice %1 comes twice").arg(letterOf(choice))
                                : QStringLiteral("choice %1 where choice %2 was expected")
                                      .arg(letterOf(choice), letterOf(record->choices.size()));
        }
    }
    if (record)
        finish(*record, pool);
    pool.syllabus = syllabus.entries();
    pool.syllabusLine = skipThrough;
    return pool;
}

QList<MissingQuestions> FindMissingQuestions(const QStringList &groups, const QStringList &numbers,
                                             const QStringList &withdrawn)
{
    const auto isNumber = [](const QString &n) {
        return n.size() == 5 && isUpper(n[0]) && isDigit(n[1]) && isUpper(n[2]) && isDigit(n[3]) && isDigit(n[4]);
    };
    std::map<QString, std::set<int>> held; // group -> numbers held or withdrawn
    std::set<QString> holding;             // groups with a question of their own
    for (const QStringList *list : {&numbers, &withdrawn}) {
        for (const QString &number : *list) {
            const QString upper = number.toUpper();
            if (!isNumber(upper))
                continue;
            held[upper.left(3)].insert(upper.mid(3).toInt());
            if (list == &numbers)
                holding.insert(upper.left(3));
        }
    }
    std::map<QString, QStringList> missing;
    for (const QString &group : groups) {
        if (!holding.count(group.toUpper()))
            missing[group.toUpper()];
    }
    for (const auto &[group, present] : held) {
        if (!holding.count(group))
            continue;
        for (int n = 1; n < *present.rbegin(); ++n) {
            if (!present.count(n))
                missing[group] << group + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        }
    }
    QList<MissingQuestions> result;
    for (const auto &[group, list] : missing)
        result << MissingQuestions{group, list};
    return result;
}

QString NumberRuns(const QStringList &numbers)
{
    QStringList runs;
    for (qsizetype i = 0; i < numbers.size();) {
        qsizetype j = i;
        // A run goes on while the next is the same group's next number.
        while (j + 1 < numbers.size() && numbers.at(j + 1).left(3) == numbers.at(i).left(3)
               && numbers.at(j + 1).mid(3).toInt() == numbers.at(j).mid(3).toInt() + 1)
            ++j;
        runs << (j == i ? numbers.at(i) : numbers.at(i) + QLatin1Char('-') + numbers.at(j));
        i = j + 1;
    }
    return runs.join(QStringLiteral(", "));
}

QStringList FigureNamesInOrder(const QList<OfficialQuestion> &questions)
{
    QStringList names;
    for (const OfficialQuestion &question : questions) {
        if (!question.figure.isEmpty() && !names.contains(question.figure))
            names << question.figure;
    }
    // "E10-1" after "E9-3": the numbers compare as numbers.
    const auto key = [](const QString &name) {
        const qsizetype dash = name.indexOf(QLatin1Char('-'));
        QString prefix = name.left(dash < 0 ? name.size() : dash);
        qsizetype digits = prefix.size();
        while (digits > 0 && prefix.at(digits - 1).isDigit())
            --digits;
        return std::make_tuple(prefix.left(digits), prefix.mid(digits).toInt(),
                               dash < 0 ? 0 : name.mid(dash + 1).toInt(), name);
    };
    std::sort(names.begin(), names.end(),
              [&](const QString &a, const QString &b) { return key(a) < key(b); });
    return names;
}

QString PoolYears(const QString &text, int syllabusLine)
{
    if (syllabusLine <= 1)
        return QString();
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    static const QRegularExpression years(QStringLiteral("^((?:19|20)\\d\\d) *[-\\x{2013}] *((?:19|20)\\d\\d)\\b"));
    const QStringList lines = text.split(lineBreak);
    // The title is the nearest line above, or the one before it (a heading broken in two).
    int looked = 0;
    for (int i = qMin(syllabusLine - 1, int(lines.size())) - 1; i >= 0 && looked < 2; --i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        ++looked;
        const QRegularExpressionMatch match = years.match(line);
        if (match.hasMatch() && match.captured(2).toInt() > match.captured(1).toInt())
            return match.captured(1) + QLatin1Char('-') + match.captured(2);
    }
    return QString();
}

} // namespace corvane
