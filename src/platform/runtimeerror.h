#pragma once

#include <QString>

#include <stdexcept>

namespace corvane {

// A run-time error of a handler: what failed, in words a student can act on.
class RuntimeError : public std::runtime_error
{
public:
    explicit RuntimeError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace corvane
