#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <memory>

namespace corvane {
class PoolStore;
}

namespace corvane::tool {

inline constexpr int kExitProblems = 1;
inline constexpr int kExitCannotRun = 2;

// A wrong command line: one line on stderr, exit 2.
struct UsageError
{
    QString command; // empty for the tool as a whole
    QString message;
};

// A file that cannot be read or written: one line on stderr, exit 2.
struct FileError
{
    QString message;
};

// The pool to append to, created with both tables when missing (*created then says so); a
// FileError when it cannot be written, naming a missing folder.
std::shared_ptr<corvane::PoolStore> OpenPoolForAppending(const QString &path, bool *created = nullptr);

// Removes a pool that a command created, with its journals, unless keep() was called: a command
// that stored nothing leaves no empty pool behind.
class CreatedPoolGuard
{
public:
    // Declared before the store it guards, so that the store is closed first.
    CreatedPoolGuard() = default;
    ~CreatedPoolGuard();
    CreatedPoolGuard(const CreatedPoolGuard &) = delete;
    CreatedPoolGuard &operator=(const CreatedPoolGuard &) = delete;
    void watch(const QString &path) { m_path = path; }
    void keep() { m_path.clear(); }

private:
    QString m_path;
};

void Print(std::FILE *stream, const QString &line);

// With --progress the tool also prints typed lines for the trainer on standard output (their
// format: src/toolprotocol/toollines.h); the sentences for people stay as they are.
void SetToolLines(bool on);
// Prints a typed line when they were asked for.
void PrintToolLine(const QString &line);
// A refusal: "corvane-pool: MESSAGE" on standard error, and with --progress a "failed" line
// carrying the bare reason (the message when none is given).
void Complain(const QString &message, const QString &reason = QString());

// A field shown on one line: line breaks and tabs as escapes.
QString OneLine(const QString &text);

// Pool text bytes as text: UTF-8 without its BOM, or Windows-1252 when not valid UTF-8.
QString DecodePoolText(const QByteArray &bytes);

// The whole file, decoded; a FileError naming the file and the reason when it cannot be read.
QString ReadPoolText(const QString &path);

} // namespace corvane::tool
