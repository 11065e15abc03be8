#pragma once

#include "command.h"

#include <QDate>

#include <optional>

namespace corvane::tool {

// The table entries of the tool's commands, each beside its run function. A run function
// returns the exit status; usage and file errors leave as UsageError and FileError.
Command ImportTextCommand();
Command ImportOfficialCommand();
Command ImportAccessCommand();
Command CheckCommand();
Command GenerateCommand();
Command ProgressCommand();
Command TutorCommand();

// --exam-date YYYY-MM-DD of a command line, when given; a UsageError when it is not a date.
std::optional<QDate> ExamDateOption(const CommandLine &line, const QString &command);

} // namespace corvane::tool
