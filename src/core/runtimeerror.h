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

private:
    QString m_message;
    QString m_path;
    QString m_reason;
};

} // namespace corvane
