#pragma once

#include "command.h"

#include <QString>

#include <optional>

namespace corvane::tool {

// The text of a bank published as delimited text, read from the zip as downloaded or from the
// text itself; none when the file is something else. A FileError for a zip that holds neither
// such a bank nor a Word document.
std::optional<QString> ReadBankText(const QString &path);
// Imports such a bank into the --db pool in one transaction, with its exam rules, its sections
// and topics and both languages; returns the exit status.
int ImportBank(const CommandLine &line, const QString &text);

} // namespace corvane::tool
