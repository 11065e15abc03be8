#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace corvane {

class frmMarro;

// Ends the trainer as File > Exit does when the program must stop without the student: SIGTERM,
// SIGHUP or SIGINT, the session manager's commitDataRequest before a logout, and Qt's exit() when
// the connection to the display breaks. The student's work is stored, or kept beside the pool
// (frmMarro::endSession), and nothing is asked. One at a time; the signals' handlers are the
// ones before it again when it goes.
class SessionEnd : public QObject
{
    Q_OBJECT
public:
    explicit SessionEnd(frmMarro &form);
    ~SessionEnd() override;

    // The signal that ended the program, or 0.
    int signal() const { return m_signal; }
    // False once the work could be neither stored nor kept.
    bool workKept() const { return m_workKept; }
    // The program's exit status after the event loop returned `status`: 128 plus the signal's
    // number after a signal, 2 when work was lost, else `status`.
    int exitStatus(int status) const;

    // The session manager's request: the work stored or kept now; the session may go on.
    void commitData();
    // Qt's exit() from inside the event loop (the display went away): the same, on the way out.
    void endAtExit();
    // What ends the program after a signal; every event loop by default, an open box's too.
    std::function<void()> quit;

private:
    void readSignal();

    frmMarro &m_form;
    std::unique_ptr<QSocketNotifier> m_notifier;
    int m_signal = 0;
    bool m_workKept = true;
};

} // namespace corvane
