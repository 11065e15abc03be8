// show and exam: a pool's questions as stored and a drawn exam's numbers, for scripts and checks.
#include "cli.h"
#include "command.h"
#include "commands.h"

#include "core/runtimeerror.h"
#include "pool/optionaltables.h"
#include "pool/poolschema.h"
#include "pool/sqlite.h"
#include "pool/tablereader.h"
#include "study/answerrules.h"
#include "study/exam.h"
#include "study/poolstructure.h"
#include "study/studyrules.h"

#include <QHash>
#include <QRandomGenerator>

#include <memory>

namespace corvane::tool {

namespace {

const QString kShow = QStringLiteral("show");
const QString kExam = QStringLiteral("exam");

FileError cannotRead(const QString &path, const QString &reason)
{
    return FileError{QStringLiteral("cannot read %1: %2").arg(path, reason)};
}

// The pool opened to read, judged first so that the reason is one a student can act on.
std::unique_ptr<SqliteDb> openPool(const QString &path)
{
    const QString problem = FileKindProblem(path, WantedFile::PoolToCheck);
    if (!problem.isEmpty())
        throw cannotRead(path, problem);
    try {
        // The caller owns the returned database. A RuntimeError from opening the file or from the
        // schema check becomes "cannot read PATH: reason".
        auto db = std::make_unique<SqliteDb>(path, SqliteDb::Mode::ReadOnly);
        CheckSchemaRunsNoCode(*db);
        return db;
    } catch (const RuntimeError &error) {
        throw cannotRead(path, error.message());
    }
}

// Prints each requested question, or counts it as missing. Returns kExitProblems when any NUMBER
// was absent or had no text in the language, and 0 otherwise.
int runShow(const CommandLine &line)
{
    const QString language = line.has(QStringLiteral("--language")) ? line.value(QStringLiteral("--language"))
                                                                      : QStringLiteral("en");
    // Only "en" and "fr" are accepted. Any other value is a usage error before the pool is opened.
    if (language != QLatin1String("en") && language != QLatin1String("fr"))
        throw UsageError{kShow, QStringLiteral("--language \"%1\" is neither en nor fr").arg(language)};
    const QString path = line.database();
    const std::unique_ptr<SqliteDb> db = openPool(path);
    int missing = 0;
    try {
        // The first record of each number, as the trainer finds it.
        QHash<QString, QStringList> records;
        // The records are keyed by their StudyNumber, upper-cased, so that lookups ignore letter
        // case. When a number appears twice, the first record kept wins and later ones are
        // skipped.
        ForEachRecord(*db, PoolTable(), [&](std::int64_t, const QStringList &fields) {
            const QString number = StudyNumber(fields.at(0)).toUpper();
            if (!records.contains(number))
                records.insert(number, fields);
        });
        for (const QString &wanted : line.arguments) {
            // The wanted number goes through the same StudyNumber and upper-case step, so "g9a01"
            // finds the record stored as "G9A01".
            const auto it = records.constFind(StudyNumber(wanted).toUpper());
            if (it == records.constEnd()) {
                Print(stderr, QStringLiteral("corvane-pool: %1: no such question in %2").arg(OneLine(wanted), path));
                ++missing;
                continue;
            }
            const QStringList &fields = *it;
            // Fields 1 to 5 are the question and choices A to D of the pool row. They are used
            // only when no stored text is found and the language is en.
            QStringList texts = fields.mid(1, 5);
            // A stored text, when found, replaces the row's own columns, in en as well.
            if (const std::optional<QuestionText> text = ReadQuestionText(*db, StudyNumber(fields.at(0)), language)) {
                texts = text->texts;
            } else if (language != QLatin1String("en")) {
                Print(stderr, QStringLiteral("corvane-pool: %1: the pool holds no text of it in \"%2\"")
                                  .arg(StudyNumber(fields.at(0)), language));
                ++missing;
                continue;
            }
            // RightChoice reads the answer field, and the choice equal to it is marked "*". When
            // right is outside 1 to 4, no choice is marked.
            const int right = RightChoice(fields.at(6));
            Print(stdout, StudyNumber(fields.at(0)));
            Print(stdout, OneLine(texts.value(0)));
            // Choices 1 to 4 print as A to D. texts.value gives an empty string for an index the
            // list does not have.
            for (int choice = 1; choice <= 4; ++choice)
                Print(stdout, QStringLiteral("%1 %2. %3")
                                  .arg(choice == right ? QStringLiteral("*") : QStringLiteral(" "))
                                  .arg(QChar(u'A' + (choice - 1)))
                                  .arg(OneLine(texts.value(choice))));
        }
    } catch (const RuntimeError &error) {
        throw cannotRead(path, error.message());
    }
    return missing == 0 ? 0 : kExitProblems;
}

int runExam(const CommandLine &line)
{
    std::optional<quint32> seed;
    if (line.has(QStringLiteral("--seed"))) {
        bool ok = false;
        // toUInt fails on a negative number, on a value above 4294967295 and on text that is not a
        // number. Each of these is a usage error.
        seed = line.value(QStringLiteral("--seed")).toUInt(&ok);
        if (!ok)
            throw UsageError{kExam, QStringLiteral("--seed \"%1\" is not a whole number from 0 to 4294967295")
                                        .arg(line.value(QStringLiteral("--seed")))};
    }
    const QString path = line.database();
    const std::unique_ptr<SqliteDb> db = openPool(path);
    PoolStructure pool;
    try {
        pool = PoolStructure::read(*db);
    } catch (const RuntimeError &error) {
        throw cannotRead(path, error.message());
    }
    // A pool without elements cannot be drawn from, so it is a FileError, exit 2, rather than an
    // empty list.
    if (pool.elements().empty())
        throw FileError{QStringLiteral("%1 holds no exam questions").arg(path)};
    int element = 0;
    if (line.has(QStringLiteral("--element"))) {
        // The letter is trimmed and upper-cased, so " g" selects G. A negative index means no
        // match, and the message lists the pool's letters. Without --element, index 0, the first
        // element, is used.
        element = pool.elementIndex(line.value(QStringLiteral("--element")).trimmed().toUpper());
        if (element < 0) {
            QStringList letters;
            for (const StudyElement &e : pool.elements())
                letters << e.letter;
            throw UsageError{kExam, QStringLiteral("--element \"%1\" is none of the pool's elements (%2)")
                                        .arg(line.value(QStringLiteral("--element")), letters.join(QStringLiteral(", ")))};
        }
    }
    // The same seed gives the same sequence of numbers and therefore the same exam. Without a seed
    // the generator is seeded from the system.
    QRandomGenerator generator = seed ? QRandomGenerator(*seed) : QRandomGenerator::securelySeeded();
    // Yields a value from 0 to bound - 1. The generator is captured by reference and outlives the
    // draw below.
    const RandomBelow random = [&generator](quint32 bound) { return generator.bounded(bound); };
    // DrawExamQuestions returns indexes into pool.questions(). Each is printed as its question
    // number, in the order asked.
    for (const int question : DrawExamQuestions(pool, element, random))
        Print(stdout, pool.questions().at(size_t(question)).number);
    return 0;
}

} // namespace

Command ShowCommand()
{
    Command command;
    command.name = kShow;
    command.arguments = {QStringLiteral("NUMBER...")};
    command.options = {DatabaseOption(QStringLiteral("the question pool")),
                       Option{QStringLiteral("--language"), QStringLiteral("en|fr"),
                              QStringLiteral("the language of the texts, where the bank\ngives several (default en)")}};
    command.summary = QStringLiteral("print questions as the pool holds them");
    command.description = QString::fromUtf8(R"(Prints each question NUMBER of the pool FILE (by default tolvin2.mdb in the
working directory) as the pool holds it: its number, its text, and the four
choices A to D in the pool's order, the right one marked with "*". Letter case
and surrounding spaces of a NUMBER do not matter. Changes nothing.)");
    command.exitStatus = QStringLiteral("Exit status: 0 every question printed; 1 a NUMBER the pool does not hold, or "
                                        "one without a text in the language; 2 the pool could not be read, or a bad "
                                        "option.");
    command.run = runShow;
    return command;
}

Command ExamCommand()
{
    Command command;
    command.name = kExam;
    command.options = {DatabaseOption(QStringLiteral("the question pool")),
                       Option{QStringLiteral("--element"), QStringLiteral("X"),
                              QStringLiteral("the element (T, G, E; B, A); default: the first")},
                       Option{QStringLiteral("--seed"), QStringLiteral("N"),
                              QStringLiteral("draw the same exam each time for the same N")}};
    command.summary = QStringLiteral("print the numbers of a drawn practice exam");
    command.description = QString::fromUtf8(R"(Draws a practice exam of an element of the pool FILE (by default tolvin2.mdb in
the working directory) as the pool's exam rules say (one question from each
group or topic, for the US pools and ISED's banks) and prints its question
numbers, one a line, in the order asked. Changes nothing.)");
    command.exitStatus = QStringLiteral("Exit status: 0 drawn; 2 the pool could not be read or holds no exam "
                                        "questions, or a bad option.");
    command.run = runExam;
    return command;
}

} // namespace corvane::tool
