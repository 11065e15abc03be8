/*
 * Prints how ready the student is for each exam element. The command line gives an optional exam
 * date and an optional --at time. The pool is opened read-only after a file check, a StudyModel is
 * loaded with history turned off, and each line of ProgressReport is printed. When an exam date is
 * given, it is set on every element of the model before the report is made. Every read failure
 * becomes a FileError that starts with "cannot read" and the path.
 */
#include "cli.h"
#include "command.h"
#include "commands.h"

#include "pool/poolstore.h"
#include "pool/sqlite.h"
#include "core/runtimeerror.h"
#include "pool/poolschema.h"
#include "study/progresslog.h"
#include "study/studymodel.h"

#include <QFileInfo>

namespace corvane::tool {

namespace {

const QString kCommand = QStringLiteral("progress");

// Gives every failure of this command the same "cannot read PATH: reason" form.
FileError cannotRead(const QString &path, const QString &reason)
{
    return FileError{QStringLiteral("cannot read %1: %2").arg(path, reason)};
}

} // namespace

int RunProgress(const CommandLine &line)
{
    const std::optional<QDate> examDate = line.examDate(kCommand);
    StudyModelOptions options;
    options.history = false;
    if (line.has(QStringLiteral("--at"))) {
        const QByteArray at = line.value(QStringLiteral("--at")).toLatin1();
        // The value is passed to LogSeconds as Latin-1 bytes. A result that tests false means the
        // text is not of the form YYYY-MM-DDTHH:MM:SSZ, and that is reported as a usage error.
        options.at = LogSeconds(at.constData(), static_cast<int>(at.size()));
        if (!options.at)
            throw UsageError{kCommand, QStringLiteral("--at \"%1\" is not a time YYYY-MM-DDTHH:MM:SSZ")
                                           .arg(line.value(QStringLiteral("--at")))};
    }
    const QString path = line.database();
    // The file judged before SQLite sees it, so that the reason is one a student can act on.
    const QString problem = FileKindProblem(path, WantedFile::PoolToCheck);
    if (!problem.isEmpty())
        throw cannotRead(path, problem);
    QStringList report;
    try {
        SqliteDb db(path, SqliteDb::Mode::ReadOnly);
        // Checked before the model is loaded. A RuntimeError from the check is reported like any
        // other read failure.
        CheckSchemaRunsNoCode(db);
        StudyModel model = StudyModel::load(db, {}, options);
        if (examDate) {
            // Gives every element the same date, in place of the stored ones. The change is made
            // to this model only, and the pool is open read-only.
            for (size_t e = 0; e < model.elements().size(); ++e)
                model.setExamDate(static_cast<int>(e), *examDate);
        }
        report = ProgressReport(model);
    } catch (const RuntimeError &error) {
        throw cannotRead(path, error.message());
    }
    // Titles come from the pool: a line break in one must not make a line of its own.
    for (const QString &text : report)
        Print(stdout, OneLine(text));
    return 0;
}

Command ProgressCommand()
{
    Command command;
    command.name = kCommand;
    command.options = {DatabaseOption(QStringLiteral("the question pool")),
                       ExamDateOption(QStringLiteral("the exam date of every element, instead of\nthe ones stored")),
                       Option{QStringLiteral("--at"), QStringLiteral("TIME"),
                              QStringLiteral("now, as YYYY-MM-DDTHH:MM:SSZ (UTC): later\nanswers are left out")}};
    command.summary = QStringLiteral("how ready the student is for each exam");
    command.description = QString::fromUtf8(R"(Prints how ready the student is for each exam element of the pool FILE (by default
tolvin2.mdb in the working directory): the chance of passing an exam drawn on the
element's exam date (stored by the trainer; through that day, local time) while it applies, else
of an exam drawn now; the questions known; and one line for each subelement. The chance
follows the memory of every question, fitted to the student's answers, allowing for
forgetting and lucky guesses. A question is known when its latest quiz, exam or learn
answer was right and the question has not changed since. Answers dated later than now
(a day ahead of the clock without --at) are left out. Changes nothing.)");
    command.exitStatus = QStringLiteral("Exit status: 0 reported; 2 the pool could not be read, or a bad option.");
    command.run = RunProgress;
    return command;
}

} // namespace corvane::tool
