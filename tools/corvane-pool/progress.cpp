#include "cli.h"
#include "command.h"
#include "commands.h"

#include "pool/poolstore.h"
#include "pool/sqlite.h"
#include "core/runtimeerror.h"
#include "pool/poolschema.h"
#include "study/studymodel.h"

#include <QFileInfo>

namespace corvane::tool {

namespace {

const QString kCommand = QStringLiteral("progress");

FileError cannotRead(const QString &path, const QString &reason)
{
    return FileError{QStringLiteral("cannot read %1: %2").arg(path, reason)};
}

} // namespace

int RunProgress(const CommandLine &line)
{
    const QString path = line.database();
    // The file judged before SQLite sees it, so that the reason is one a student can act on.
    const QString problem = FileKindProblem(path, WantedFile::PoolToCheck);
    if (!problem.isEmpty())
        throw cannotRead(path, problem);
    QStringList report;
    try {
        SqliteDb db(path, SqliteDb::Mode::ReadOnly);
        report = ProgressReport(StudyModel::loadToday(db));
    } catch (const RuntimeError &error) {
        throw cannotRead(path, error.message());
    }
    for (const QString &text : report)
        Print(stdout, text);
    return 0;
}

Command ProgressCommand()
{
    Command command;
    command.name = kCommand;
    command.options = {DatabaseOption(QStringLiteral("the question pool"))};
    command.summary = QStringLiteral("how ready the student is for each exam");
    command.description = QString::fromUtf8(R"(Prints how ready the student is for each exam element of the pool FILE (by default
tolvin2.mdb in the working directory): the chance of passing a practice exam today,
the questions known, and one line for each subelement. A question is known when its
latest quiz or exam answer was right and the question has not changed since.
Changes nothing.)");
    command.exitStatus = QStringLiteral("Exit status: 0 reported; 2 the pool could not be read.");
    command.run = RunProgress;
    return command;
}

} // namespace corvane::tool
