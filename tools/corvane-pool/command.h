#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace corvane::tool {

// An option of a command: "--db FILE" takes a value, "--replace" is a flag (no value name).
struct Option
{
    QString name;      // "--db"
    QString valueName; // "FILE"; empty for a flag
    QString help;      // "the question pool to append to"
};

// The command line of one command after its name, as the command's table entry allows it.
struct CommandLine
{
    QStringList arguments;
    std::map<QString, QString> values; // options given, by name; flags with an empty value
    bool help = false;

    bool has(const QString &option) const { return values.count(option) > 0; }
    QString value(const QString &option) const;
    // --db, or the pool file name in the working directory.
    QString database() const;
    // --exam-date, when given; a UsageError of `command` when it is not a date YYYY-MM-DD.
    std::optional<QDate> examDate(const QString &command) const;
};

// One command of the tool: what the dispatcher, the help and the option parser know of it.
struct Command
{
    QString name;            // "import-text"
    QStringList arguments;   // names of the plain arguments, all required: {"POOLTEXT"}
    std::vector<Option> options;
    QString summary;         // one line for the tool's help
    QString description;     // the command's help between its usage line and its options
    QString exitStatus;      // the last paragraph of its help
    std::function<int(const CommandLine &)> run;

    // "import-text POOLTEXT [--db FILE]"
    QString synopsis() const;
    QString help() const;
};

// Reads the arguments after the command's name: the command's options (--opt VALUE or
// --opt=VALUE, each at most once), -h/--help and "--", and exactly its plain arguments.
// A wrong line raises a UsageError; help wins over everything else that is wrong with it.
CommandLine ParseCommandLine(const Command &command, const QStringList &args);

// The option every command that works on a pool has.
Option DatabaseOption(const QString &help);
// The exam date of the commands on the study engine (read by CommandLine::examDate).
Option ExamDateOption(const QString &help);

} // namespace corvane::tool
