/*
 * Marks a pool file for the trainer's first start. The file's kind is judged first, then the file
 * is opened read-write and MarkFirstStart is called on it. Any problem, whether from the file
 * check or from SQLite, leaves as a FileError that names the path, and main turns it into exit
 * status 2. Success returns 0.
 */
#include "cli.h"
#include "command.h"
#include "commands.h"

#include "core/runtimeerror.h"
#include "pool/optionaltables.h"
#include "pool/poolschema.h"
#include "pool/sqlite.h"

namespace corvane::tool {

namespace {

const QString kCommand = QStringLiteral("mark-first-start");

int RunMarkFirstStart(const CommandLine &line)
{
    const QString path = line.database();
    // The file is judged before SQLite opens it, so a wrong kind of file gets a reason of its own
    // rather than a database error.
    const QString problem = FileKindProblem(path, WantedFile::PoolToCheck);
    if (!problem.isEmpty())
        throw FileError{QStringLiteral("cannot mark %1: %2").arg(path, problem)};
    try {
        // The database is closed at the end of the try block, before 0 is returned.
        SqliteDb db(path, SqliteDb::Mode::ReadWrite);
        MarkFirstStart(db);
    } catch (const RuntimeError &error) {
        throw FileError{QStringLiteral("cannot mark %1: %2").arg(path, error.message())};
    }
    return 0;
}

} // namespace

Command MarkFirstStartCommand()
{
    Command command;
    command.name = kCommand;
    command.options = {DatabaseOption(QStringLiteral("the question pool to mark"))};
    command.summary = QStringLiteral("mark a new study folder's pool for its first start");
    command.description = QStringLiteral(
        "Marks the pool FILE (by default tolvin2.mdb in the working directory) as the pool of a\n"
        "study folder made with Corvane's sample: the trainer's first start on it says that\n"
        "these are made-up questions for trying the program and offers the import of the\n"
        "official pool, once (it drops the mark, the table FirstStart). corvane-launch marks\n"
        "the sample it copies into a new study folder. A marked pool stays as it is.");
    command.exitStatus = QStringLiteral("Exit status: 0 marked; 2 the pool could not be marked, or a bad option.");
    command.run = RunMarkFirstStart;
    return command;
}

} // namespace corvane::tool
