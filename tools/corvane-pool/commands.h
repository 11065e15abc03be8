#pragma once

#include "command.h"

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
Command MarkFirstStartCommand();
Command ShowCommand();
Command ExamCommand();

} // namespace corvane::tool
