/*
 * Converts a Microsoft Access question pool into a Corvane pool, either into a new file or in
 * place when the target names the Access file itself. RunImportAccess picks between the two
 * converters, turns a conversion error into a complaint with exit status kExitProblems, and on
 * success prints a summary, a typed tool line for the trainer and notes on a missing Hints table
 * and on where the Access file was kept. ImportAccessCommand describes the command for the command
 * table.
 */
#include "commands.h"

#include "cli.h"
#include "command.h"

#include "access/accessreader.h"
#include "pool/poolwriter.h"
#include "core/runtimeerror.h"
#include "core/text.h"
#include "toolprotocol/toollines.h"

#include <QDir>
#include <QFileInfo>

namespace corvane::tool {

namespace {

const QString kCommand = QStringLiteral("import-access");

// Both must exist because canonicalFilePath gives empty text for a missing file, and two missing
// paths would otherwise compare equal.
bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    return first.exists() && second.exists()
           && first.canonicalFilePath() == second.canonicalFilePath();
}

} // namespace


int RunImportAccess(const CommandLine &line)
{
    const QString accessPath = line.arguments.at(0);
    const QString dbPath = line.database();
    // A FILE that does not exist yet never matches, so the ordinary conversion runs for it.
    const bool inPlace = sameFile(accessPath, dbPath);
    AccessConversion done;
    try {
        done = inPlace ? ConvertAccessPoolInPlace(accessPath) : ConvertAccessPool(accessPath, dbPath);
    } catch (const RuntimeError &error) {
        Complain(error.message(), error.reason());
        return kExitProblems;
    }
    Print(stdout, QStringLiteral("converted %1 into %2: %3, %4")
                      .arg(QDir::toNativeSeparators(accessPath), QDir::toNativeSeparators(dbPath),
                           Plural(done.questions, "question"), Plural(done.hints, "hint")));
    // The same counts as the summary above, in the typed form the trainer reads.
    PrintToolLine(FormatToolLine(ConvertedLine{done.questions, done.hints}));
    if (!done.hadHints)
        Print(stdout, QStringLiteral("the Access file has no table Hints; the pool's is empty"));
    // A non-empty keptOriginal is the name the Access file now has.
    if (!done.keptOriginal.isEmpty())
        Print(stdout, QStringLiteral("the Access file is kept as %1")
                          .arg(QDir::toNativeSeparators(done.keptOriginal)));
    return 0;
}

Command ImportAccessCommand()
{
    Command command;
    command.name = kCommand;
    command.arguments = {QStringLiteral("ACCESSFILE")};
    command.options = {DatabaseOption(QStringLiteral("the question pool to create")),
                       Option{QStringLiteral("--progress"), QString(),
                              QStringLiteral("also print typed lines for the trainer (\"converted ...\", \"failed ...\")")}};
    command.summary = QStringLiteral("convert a Microsoft Access pool");
    command.description = QString::fromUtf8(R"(Converts the Microsoft Access question pool ACCESSFILE into a Corvane pool
(SQLite) at FILE, by default tolvin2.mdb in the working directory.

- Table pool (GNumber, Question, A, B, C, D, answer) is required; table Hints
  (GN, hints) is taken when there is one, else the new pool gets it empty.
  Names of tables and fields may be in any letter case; other fields are left
  out. Records keep their order; NULL becomes empty text, numbers, dates
  (YYYY-MM-DD hh:mm:ss) and yes/no fields (1/0) become text.
- FILE must not exist yet. The pool is written beside it under a temporary
  name and takes the name FILE only when complete, so a failed or interrupted
  conversion never leaves a half-written FILE.
- When FILE is ACCESSFILE itself, it is converted in place: the Access file is
  kept as FILE.access (or FILE.access.1, ... whichever name is free first) and
  the new pool takes its name. A failure leaves the Access file as it was.)");
    command.exitStatus = QString::fromUtf8(R"(Exit status: 0 converted; 1 the conversion failed (the reason is shown);
2 a usage error.)");
    command.run = RunImportAccess;
    return command;
}

} // namespace corvane::tool
