// libFuzzer target for ParseOfficialPool (scripts/fuzz; seeds: corpus/officialpool/ and the
// official-cases of the authoring tests, words: officialpool.dict).
// Input: byte 0 holds flags (bit 7: the rest is raw UTF-16, lone surrogates included, instead of
// UTF-8). The rest is the pool text.

#include "authoring/officialpool.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using corvane::OfficialPool;
using corvane::OfficialProblem;
using corvane::OfficialQuestion;
using corvane::ParseOfficialPool;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Lines as the parser counts them: LF, CR LF and a lone CR each end one.
int lineCount(const QString &text)
{
    int lines = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        if (text[i] == QLatin1Char('\n') || text[i] == QLatin1Char('\r'))
            ++lines;
    }
    if (!text.isEmpty() && text.back() != QLatin1Char('\n') && text.back() != QLatin1Char('\r'))
        ++lines;
    return lines;
}

bool isNumber(const QString &number)
{
    const auto upper = [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); };
    const auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    return number.size() == 5 && upper(number[0]) && digit(number[1]) && upper(number[2])
           && digit(number[3]) && digit(number[4]);
}

// A stored field: one line, trimmed, no no-break space left.
void checkField(const QString &field, bool mayBeEmpty)
{
    require(mayBeEmpty || !field.isEmpty());
    require(field == field.trimmed());
    require(!field.contains(QLatin1Char('\n')) && !field.contains(QLatin1Char('\r')));
    require(!field.contains(QChar(0x00A0)));
}

void checkFigure(const QString &figure)
{
    if (figure.isEmpty())
        return;
    const qsizetype dash = figure.indexOf(QLatin1Char('-'));
    require(figure[0] >= QLatin1Char('A') && figure[0] <= QLatin1Char('Z'));
    require(dash >= 1 && dash + 1 < figure.size());
    for (qsizetype i = 1; i < figure.size(); ++i)
        require(i == dash || (figure[i] >= QLatin1Char('0') && figure[i] <= QLatin1Char('9')));
}

void check(const QString &text, const OfficialPool &pool)
{
    const int lines = lineCount(text);
    int lastLine = 0;
    for (const OfficialQuestion &question : pool.questions) {
        require(question.line > lastLine && question.line <= lines);
        lastLine = question.line;
        require(isNumber(question.number));
        require(question.answer >= 1 && question.answer <= 4);
        require(question.choices.size() == 4);
        checkField(question.question, false);
        for (const QString &choice : question.choices)
            checkField(choice, false);
        checkField(question.reference, true);
        checkFigure(question.figure);
        require(question.figure == corvane::FigureNamedIn(question.question));
    }
    for (const QString &number : pool.removed)
        require(isNumber(number));
    int lastProblem = 0;
    for (const OfficialProblem &problem : pool.problems) {
        require(problem.line >= 1 && problem.line <= lines);
        require(problem.message.size() > 7 && isNumber(problem.message.left(5)));
        // Records come one after another; a fault lies inside its record, after the one before.
        require(problem.line > lastProblem);
        lastProblem = problem.line;
    }
    // Each record starts on a line of its own.
    require(pool.questions.size() + pool.removed.size() + pool.problems.size() <= lines);

    // What a lost page would take away: groups of the syllabus without questions, holes in the
    // numbering that are neither held nor withdrawn.
    QStringList groups;
    for (const corvane::SyllabusEntry &entry : pool.syllabus) {
        if (entry.code.size() == 3)
            groups << entry.code;
    }
    QStringList held;
    for (const OfficialQuestion &question : pool.questions)
        held << question.number;
    for (const OfficialProblem &problem : pool.problems)
        held << problem.number;
    for (const corvane::MissingQuestions &lack : corvane::FindMissingQuestions(groups, held, pool.removed)) {
        require(lack.group.size() == 3);
        if (lack.numbers.isEmpty())
            require(groups.contains(lack.group));
        else
            require(!corvane::NumberRuns(lack.numbers).isEmpty());
        for (const QString &number : lack.numbers)
            require(isNumber(number) && number.startsWith(lack.group) && !held.contains(number)
                    && !pool.removed.contains(number));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const auto *body = reinterpret_cast<const char *>(data + 1);
    const auto length = static_cast<qsizetype>(size - 1);
    QString text;
    if (data[0] & 0x80) {
        // Copied, not cast: the input bytes need not be aligned for 16-bit units.
        text = QString(length / 2, Qt::Uninitialized);
        std::memcpy(text.data(), body, static_cast<std::size_t>(length / 2) * 2);
    } else {
        text = QString::fromUtf8(body, length);
    }
    check(text, ParseOfficialPool(text));
    return 0;
}
