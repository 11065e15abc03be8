// corvane-pool: the question-pool maker's command-line tool.

#include "cli.h"
#include "commands.h"
#include "generate.h"
#include "importaccess.h"
#include "importofficial.h"
#include "progress.h"

#include "platform/runtimeerror.h"

#include <QCoreApplication>

#include <exception>

using namespace corvane::tool;

namespace {

QString toolHelp()
{
    return QString::fromUtf8(R"(Usage: corvane-pool COMMAND [OPTIONS]

Builds and checks Corvane question pools.

Commands:
  import-text POOLTEXT [--db FILE]   cut the question records of a pool text
                                     into a pool
  import-official TEXTFILE [--db FILE] [--figures DIR]
                                     append a pool in its published text layout
  import-access ACCESSFILE [--db FILE]
                                     convert a Microsoft Access pool
  check [--db FILE]                  report problems in a pool; changes nothing
  generate N [--db FILE] [--text FILE]  write a made-up pool of N questions
  progress [--db FILE]               how ready the student is for each exam

FILE is the question pool, by default tolvin2.mdb in the working directory.
Run "corvane-pool COMMAND --help" for the details of a command.

Options:
  -h, --help   show this help)");
}

int usage(const UsageError &error)
{
    const QString tool = QStringLiteral("corvane-pool");
    const QString who = error.command.isEmpty() ? tool : tool + QLatin1Char(' ') + error.command;
    Print(stderr, QStringLiteral("%1: %2 (see \"%1 --help\")").arg(who, error.message));
    return kExitCannotRun;
}

int run(const QStringList &args)
{
    if (args.isEmpty())
        throw UsageError{QString(), QStringLiteral("no command given")};
    const QString &command = args.first();
    const QStringList rest = args.mid(1);
    if (command == QLatin1String("-h") || command == QLatin1String("--help")) {
        Print(stdout, toolHelp());
        return 0;
    }
    if (command == QLatin1String("import-text"))
        return RunImportText(rest);
    if (command == QLatin1String("import-official"))
        return runImportOfficial(rest);
    if (command == QLatin1String("import-access"))
        return runImportAccess(rest);
    if (command == QLatin1String("check"))
        return RunCheck(rest);
    if (command == QLatin1String("generate")) return RunGenerate(rest);
    if (command == QLatin1String("progress")) return RunProgress(rest);
    if (command.startsWith(QLatin1Char('-')))
        throw UsageError{QString(), QStringLiteral("unknown option %1").arg(command)};
    throw UsageError{QString(), QStringLiteral("unknown command \"%1\"").arg(command)};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    try {
        return run(app.arguments().mid(1));
    } catch (const UsageError &error) {
        return usage(error);
    } catch (const FileError &error) {
        Print(stderr, QStringLiteral("corvane-pool: ") + error.message);
        return kExitCannotRun;
    } catch (const corvane::RuntimeError &error) {
        Print(stderr, QStringLiteral("corvane-pool: ") + error.message());
        return kExitCannotRun;
    } catch (const std::exception &error) {
        Print(stderr, QStringLiteral("corvane-pool: unexpected error: ") + QString::fromLocal8Bit(error.what()));
        return kExitCannotRun;
    }
}
