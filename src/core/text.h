#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// Removes leading and trailing space characters (and only spaces).
QString Trim(const QString &text);

// A text read as a number, as the answer check compares it: surrounding spaces allowed,
// anything else that is not a number gives nothing.
std::optional<double> NumberOf(const QString &text);

// "1 question", "2 questions".
QString Plural(qsizetype count, const char *word);

// The place of name in names: the exact name first, else the first that differs only in
// letter case; -1 when none.
int IndexIgnoringCase(const QStringList &names, const QString &name);

// One Windows-1252 byte as its character; the five bytes the code page leaves open map to the
// C1 controls, as Windows does.
char16_t FromWindows1252(unsigned char byte);
// Whether Windows-1252 assigns a character to the byte.
bool IsDefinedInWindows1252(unsigned char byte);
QString DecodeWindows1252(const QByteArray &bytes);

} // namespace corvane
