#pragma once

#include <QString>

#include <stdexcept>

namespace corvane {

// A run-time error: what failed, in words a student can act on. Where the error concerns a
// file, the file and the bare reason travel with it as data, so that a caller can say it again
// in its own words without taking the message apart.
class RuntimeError : public std::runtime_error
{
public:
    // What kind of failure it is, for a caller that keeps what it could not write: most pass
    // (another program's lock, a full disk, a write-protected file, a file moved away), while a
    // refusal of the data itself (a constraint of an odd pool) comes back on every try.
    enum class Cause { Other, Busy, Full, ReadOnly, Moved };

    explicit RuntimeError(const QString &message);
    // "Cannot open the question pool "tolvin2.mdb" in /home/me: the file is empty."
    RuntimeError(const QString &message, const QString &path, const QString &reason);
    // The bare reason, without a file and without a final full stop: "the file is empty".
    static RuntimeError reasonOnly(const QString &reason);

    QString message() const { return m_message; }
    // The file the error concerns, or empty.
    QString path() const { return m_path; }
    // The reason alone; for an error made from a message only, the message without its final
    // full stop.
    QString reason() const { return m_reason; }
    Cause cause() const { return m_cause; }
    // Whether a later try may succeed where this one failed.
    bool passes() const { return m_cause != Cause::Other; }
    RuntimeError &withCause(Cause cause)
    {
        m_cause = cause;
        return *this;
    }

private:
    QString m_message;
    QString m_path;
    QString m_reason;
    Cause m_cause = Cause::Other;
};

} // namespace corvane
