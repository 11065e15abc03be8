/*
 * Implements the command table's parts: CommandLine lookups of parsed options, the option
 * constructors every pool command shares, help and synopsis text built from a Command's arguments
 * and options, and the parser. ParseCommandLine walks the arguments once, keeps only the first
 * error while still noting -h, then returns early for help before raising that error or checking
 * the count of plain arguments against the command's list.
 */
#include "command.h"

#include "cli.h"

#include "pool/poolschema.h"

#include <algorithm>

namespace corvane::tool {

QString CommandLine::value(const QString &option) const
{
    const auto it = values.find(option);
    // An absent option and a flag both give an empty string; has() tells them apart.
    return it == values.end() ? QString() : it->second;
}

QString CommandLine::database() const
{
    const QString db = value(QStringLiteral("--db"));
    // The parser refuses an empty value, so an empty result here means --db was not given.
    return db.isEmpty() ? QString::fromLatin1(kPoolFileName) : db;
}

std::optional<QDate> CommandLine::examDate(const QString &command) const
{
    if (!has(QStringLiteral("--exam-date")))
        return std::nullopt;
    const QString text = value(QStringLiteral("--exam-date"));
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // The length check also requires exactly ten characters, the length of YYYY-MM-DD.
    if (!date.isValid() || text.size() != 10)
        throw UsageError{command, QStringLiteral("--exam-date \"%1\" is not a date YYYY-MM-DD").arg(text)};
    return date;
}

Option DatabaseOption(const QString &help)
{
    return Option{QStringLiteral("--db"), QStringLiteral("FILE"), help};
}

Option ExamDateOption(const QString &help)
{
    return Option{QStringLiteral("--exam-date"), QStringLiteral("YYYY-MM-DD"), help};
}

QString Command::synopsis() const
{
    QStringList parts{name};
    parts << arguments;
    for (const Option &option : options) {
        // For check this gives "check [--db FILE]"; a flag shows as "[--replace]".
        parts << (option.valueName.isEmpty()
                      ? QStringLiteral("[%1]").arg(option.name)
                      : QStringLiteral("[%1 %2]").arg(option.name, option.valueName));
    }
    return parts.join(QLatin1Char(' '));
}

QString Command::help() const
{
    std::vector<std::pair<QString, QString>> rows;
    for (const Option &option : options) {
        rows.emplace_back(option.valueName.isEmpty() ? option.name
                                                     : option.name + QLatin1Char(' ') + option.valueName,
                          option.help);
    }
    // The help row always comes last, after the command's own options.
    rows.emplace_back(QStringLiteral("-h, --help"), QStringLiteral("show this help"));
    qsizetype width = 0;
    for (const auto &row : rows)
        width = std::max(width, row.first.size());
    QString text = QStringLiteral("Usage: corvane-pool %1\n\n%2\n\nOptions:\n").arg(synopsis(), description);
    // A help of several lines continues under its first.
    const QString indent(width + 5, QLatin1Char(' '));
    for (const auto &[left, right] : rows) {
        text += QStringLiteral("  %1   %2\n")
                    .arg(left.leftJustified(width), QString(right).replace(QLatin1Char('\n'), QLatin1Char('\n') + indent));
    }
    text += QLatin1Char('\n') + exitStatus;
    return text;
}

CommandLine ParseCommandLine(const Command &command, const QStringList &args)
{
    CommandLine line;
    bool optionsEnded = false;
    const auto fail = [&](const QString &message) { return UsageError{command.name, message}; };
    QString firstError;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // After "--", and for a lone "-", every argument is plain, even one that looks like an
        // option.
        if (optionsEnded || arg == QLatin1String("-") || !arg.startsWith(QLatin1Char('-'))) {
            line.arguments << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            line.help = true;
            continue;
        }
        // The name is the part before the first '=': "--db=x.mdb" gives "--db".
        const QString name = arg.section(QLatin1Char('='), 0, 0);
        const auto option = std::find_if(command.options.begin(), command.options.end(),
                                         [&](const Option &o) { return o.name == name; });
        QString error;
        if (option == command.options.end()) {
            error = QStringLiteral("unknown option %1").arg(arg);
        } else if (line.has(name)) {
            error = QStringLiteral("%1 given twice").arg(name);
        } else if (option->valueName.isEmpty()) {
            if (arg.contains(QLatin1Char('=')))
                error = QStringLiteral("%1 takes no value").arg(name);
            else
                line.values[name] = QString();
        } else {
            QString value;
            if (arg.contains(QLatin1Char('=')))
                value = arg.section(QLatin1Char('='), 1);
            else if (i + 1 < args.size())
                value = args.at(++i);
            // "--db=" and a trailing "--db" with nothing after it both end here.
            if (value.isEmpty())
                error = QStringLiteral("%1 needs a %2").arg(name, option->valueName);
            else
                line.values[name] = value;
        }
        // Only the first error is kept, but parsing goes on so that a later -h is still seen.
        if (!error.isEmpty() && firstError.isEmpty())
            firstError = error;
    }
    // Help wins over every error: "--bogus -h" shows help.
    if (line.help)
        return line;
    if (!firstError.isEmpty())
        throw fail(firstError);
    if (line.arguments.size() < command.arguments.size())
        throw fail(QStringLiteral("missing %1").arg(command.arguments.at(line.arguments.size())));
    // A last argument named "NUMBER..." takes one or more.
    const bool repeats = !command.arguments.isEmpty() && command.arguments.last().endsWith(QLatin1String("..."));
    if (line.arguments.size() > command.arguments.size() && !repeats)
        throw fail(QStringLiteral("unexpected argument \"%1\"")
                       .arg(line.arguments.at(command.arguments.size())));
    return line;
}

} // namespace corvane::tool
