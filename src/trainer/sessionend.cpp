/*
 * Turns SIGTERM, SIGHUP and SIGINT into an orderly end through a socket pair: the handler only
 * writes the signal's number into it, and a QSocketNotifier reads it inside the event loop, where
 * readSignal can safely call frmMarro::endSession and then quit. commitData and an atexit hook
 * call endSession on the other ways out. The file-level `current` points at the live SessionEnd,
 * and each path that has ended the session clears it so the atexit hook does not end it a second
 * time.
 */
#include "trainer/sessionend.h"

#include "trainer/frmmarro.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdlib>
#include <iterator>

#include <sys/socket.h>
#include <unistd.h>

namespace corvane {

namespace {

// The order matters: before[i] keeps the handler that kStopSignals[i] had.
constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};

// A signal only writes its number here; the event loop reads it, outside the handler.
int signalPipe[2] = {-1, -1};
SessionEnd *current = nullptr;
struct sigaction before[std::size(kStopSignals)]; // the handlers in place until SessionEnd

// Runs in signal context, so it does nothing but write(2); a failed write only means the loop
// never sees this signal.
void onStopSignal(int signal)
{
    const char number = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &number, 1);
}

void endAtExitOfCurrent()
{
    if (current)
        current->endAtExit();
}

} // namespace

SessionEnd::SessionEnd(frmMarro &form)
    : m_form(form)
    , quit([] { QCoreApplication::exit(0); })
{
    current = this;
    // Made once per process and reused by later instances; SOCK_CLOEXEC closes it in children such
    // as corvane-pool.
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        qWarning("Corvane cannot watch for signals; a logout may lose unsaved answers.");
    // Handlers go in only when the pair exists; otherwise the signals keep their earlier handling.
    if (signalPipe[0] >= 0) {
        m_notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { readSignal(); });
        struct sigaction action = {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (size_t i = 0; i < std::size(kStopSignals); ++i)
            ::sigaction(kStopSignals[i], &action, &before[i]);
    }
    // Function-local static: atexit is registered once, however many SessionEnd objects are built.
    static const bool registered = std::atexit(endAtExitOfCurrent) == 0;
    Q_UNUSED(registered);
}

SessionEnd::~SessionEnd()
{
    // m_notifier exists only when the constructor installed handlers, so only then are the saved
    // ones put back.
    if (m_notifier) {
        for (size_t i = 0; i < std::size(kStopSignals); ++i)
            ::sigaction(kStopSignals[i], &before[i], nullptr);
    }
    current = nullptr;
}

int SessionEnd::exitStatus(int status) const
{
    // Lost work outranks a signal: 2 even after SIGTERM; with the work kept, SIGINT (2 on Linux)
    // gives 130.
    if (!m_workKept)
        return 2;
    return m_signal ? 128 + m_signal : status;
}

void SessionEnd::readSignal()
{
    char number = 0;
    // Only the first signal counts; a second one that arrives while endSession runs is read and
    // dropped.
    if (::read(signalPipe[0], &number, 1) != 1 || m_signal)
        return;
    m_signal = number;
    // endSession always runs; `&& m_workKept` keeps an earlier failure from commitData false.
    m_workKept = m_form.endSession() && m_workKept;
    current = nullptr; // done: nothing more at exit
    quit();
}

void SessionEnd::commitData()
{
    m_workKept = m_form.endSession() && m_workKept;
}

void SessionEnd::endAtExit()
{
    // Cleared before endSession so the hook ends the session at most once; its result is not
    // recorded.
    current = nullptr;
    m_form.endSession();
}

} // namespace corvane
