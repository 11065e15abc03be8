// corvane-pool: the question-pool maker's command-line tool.

#include "cli.h"
#include "toolprotocol/toollines.h"
#include "command.h"
#include "commands.h"

#include "core/runtimeerror.h"

#include <QCoreApplication>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace corvane::tool;

namespace {

// Every command of the tool: dispatch, help and option parsing all read this table.
const std::vector<Command> &commands()
{
    static const std::vector<Command> table = {
        ImportTextCommand(), ImportOfficialCommand(), ImportAccessCommand(),
        CheckCommand(),      GenerateCommand(),       ProgressCommand(),
        TutorCommand(),      MarkFirstStartCommand(),  ShowCommand(),
        ExamCommand(),
    };
    return table;
}

QString toolHelp()
{
    QString text = QStringLiteral("Usage: corvane-pool COMMAND [OPTIONS]\n\n"
                                  "Builds and checks Corvane question pools.\n\nCommands:\n");
    for (const Command &command : commands()) {
        const QString synopsis = command.synopsis();
        // A long synopsis puts its summary on the next line.
        if (synopsis.size() <= 33)
            text += QStringLiteral("  %1  %2\n").arg(synopsis.leftJustified(33), command.summary);
        else
            text += QStringLiteral("  %1\n  %2  %3\n").arg(synopsis, QString(33, QLatin1Char(' ')), command.summary);
    }
    text += QStringLiteral("\nFILE is the question pool, by default tolvin2.mdb in the working directory.\n"
                           "Run \"corvane-pool COMMAND --help\" for the details of a command.\n\n"
                           "Options:\n  -h, --help   show this help\n  --version    show the version");
    return text;
}

int usage(const UsageError &error)
{
    const QString tool = QStringLiteral("corvane-pool");
    const QString who = error.command.isEmpty() ? tool : tool + QLatin1Char(' ') + error.command;
    Print(stderr, QStringLiteral("%1: %2 (see \"%1 --help\")").arg(who, error.message));
    PrintToolLine(corvane::FormatToolLine(corvane::FailedLine{error.message}));
    return kExitCannotRun;
}

int run(const QStringList &args)
{
    if (args.isEmpty())
        throw UsageError{QString(), QStringLiteral("no command given")};
    const QString &name = args.first();
    if (name == QLatin1String("-h") || name == QLatin1String("--help")) {
        Print(stdout, toolHelp());
        return 0;
    }
    if (name == QLatin1String("--version")) {
        Print(stdout, QStringLiteral("corvane-pool " CORVANE_VERSION));
        return 0;
    }
    const auto command = std::find_if(commands().begin(), commands().end(),
                                      [&](const Command &c) { return c.name == name; });
    if (command == commands().end()) {
        if (name.startsWith(QLatin1Char('-')))
            throw UsageError{QString(), QStringLiteral("unknown option %1").arg(name)};
        throw UsageError{QString(), QStringLiteral("unknown command \"%1\"").arg(name)};
    }
    const CommandLine line = ParseCommandLine(*command, args.mid(1));
    if (line.help) {
        Print(stdout, command->help());
        return 0;
    }
    return command->run(line);
}

// Qt's own diagnostics ("qt.gui.imageio: Rejecting image ...", QPainter's complaints) are for
// developers: the tool says what went wrong once, in its own words, and its error lines are read
// by the trainer.
void quietMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// Started with standard input, output or error closed, the first file the program opened (Qt's
// event descriptor, a pool) would take its number, and a reply would be written into it. Held
// by /dev/null opened for reading, a write there fails and is reported.
void holdStandardDescriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int held = ::open("/dev/null", O_RDONLY);
            if (held >= 0 && held != fd) {
                ::dup2(held, fd);
                ::close(held);
            }
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    holdStandardDescriptors();
    // A reader that goes away (the tutor's, a pager's) makes a write fail, which is reported with
    // its reason, rather than end the program without a word.
    std::signal(SIGPIPE, SIG_IGN);
    qInstallMessageHandler(quietMessages);
    QCoreApplication app(argc, argv);
    SetToolLines(app.arguments().contains(QStringLiteral("--progress")));
    try {
        return run(app.arguments().mid(1));
    } catch (const UsageError &error) {
        return usage(error);
    } catch (const FileError &error) {
        Complain(error.message);
        return kExitCannotRun;
    } catch (const corvane::RuntimeError &error) {
        Complain(error.message(), error.reason());
        return kExitCannotRun;
    } catch (const std::exception &error) {
        Complain(QStringLiteral("unexpected error: ") + QString::fromLocal8Bit(error.what()));
        return kExitCannotRun;
    }
}
