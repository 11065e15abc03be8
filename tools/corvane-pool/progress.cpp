#include "progress.h"

#include "cli.h"

#include "data/poolstore.h"
#include "data/sqlite.h"
#include "platform/runtimeerror.h"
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

QString ProgressHelp()
{
    return QString::fromUtf8(R"(Usage: corvane-pool progress [--db FILE]

Prints how ready the student is for each exam element of the pool FILE (by default
tolvin2.mdb in the working directory): the chance of passing a practice exam today,
the questions known, and one line for each subelement. A question is known when its
latest quiz or exam answer was right and the question has not changed since.
Changes nothing.

Options:
  --db FILE    the question pool
  -h, --help   show this help)");
}

int RunProgress(const QStringList &args)
{
    const CommandLine line = ParseCommandLine(kCommand, args, {});
    if (line.help) {
        Print(stdout, ProgressHelp());
        return 0;
    }
    const QString path = DatabasePath(line);
    switch (KindOfFile(path)) {
    case FileKind::Missing:
        throw cannotRead(path, QStringLiteral("the file does not exist"));
    case FileKind::Empty:
        throw cannotRead(path, QStringLiteral("the file is empty"));
    case FileKind::Access:
        throw cannotRead(path, QStringLiteral("it is a Microsoft Access database, not a Corvane pool"));
    case FileKind::Other:
        throw cannotRead(path, QFileInfo(path).isDir() ? QStringLiteral("it is a folder")
                                                       : QStringLiteral("it is not a question pool database"));
    case FileKind::SQLite:
        break;
    }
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

} // namespace corvane::tool
