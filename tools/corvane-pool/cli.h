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

// The pool a command appends to. An existing pool is opened in place. A missing one is made with
// both tables under a partial name beside it (PartialName) and takes the pool's name only in
// complete(), so that a command stopped midway leaves no empty or half-made pool under that
// name; one never completed is removed with its journals. A FileError when the pool cannot be
// written, naming a missing folder.
class PoolTarget
{
public:
    explicit PoolTarget(const QString &path);
    ~PoolTarget();
    PoolTarget(const PoolTarget &) = delete;
    PoolTarget &operator=(const PoolTarget &) = delete;

    corvane::PoolStore &store() { return *m_store; }
    bool created() const { return !m_partial.isEmpty(); }
    // Closes the pool and gives a new one its name, never replacing a file that appeared there
    // meanwhile; a FileError when it cannot. With `reopen`, store() goes on under that name.
    void complete(bool reopen = false);

private:
    QString m_path;
    QString m_partial; // the new pool's name until complete()
    std::shared_ptr<corvane::PoolStore> m_store;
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

// A field shown on one line: backslash, line breaks and tabs as escapes (\\, \r, \n, \t), other
// control characters as \uXXXX.
QString OneLine(const QString &text);

// Pool text bytes as text: UTF-8 without its BOM, or Windows-1252 when not valid UTF-8.
QString DecodePoolText(const QByteArray &bytes);

// The whole file, decoded; a FileError naming the file and the reason when it cannot be read.
QString ReadPoolText(const QString &path);

} // namespace corvane::tool
