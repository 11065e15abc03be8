#pragma once

#include <QtGlobal>

#include <functional>

namespace corvane {

// Where "now" comes from, in seconds since the epoch (UTC). A default clock reads the system's;
// tests and the tutor hand in their own, so nothing in the program keeps a clock of its own.
class Clock
{
public:
    using Source = std::function<qint64()>;

    Clock() = default;
    explicit Clock(Source source)
        : m_source(std::move(source))
    {
    }
    // A clock that stands still at `at`.
    static Clock fixed(qint64 at);

    qint64 now() const;
    bool isSystem() const { return !m_source; }

private:
    Source m_source;
};

// The system's clock, whatever clock a caller was given: a limit against the real date.
qint64 SystemNow();

} // namespace corvane
