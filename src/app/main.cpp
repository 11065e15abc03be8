#include "platform/appstyle.h"
#include "trainer/frmmarro.h"
#include "trainer/windowicon.h"

#include <QApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr const char *kUsage = R"(Usage: corvane

Corvane trains for the written multiple-choice examinations of the amateur
radio licences. It takes no arguments: it reads the question pool
"tolvin2.mdb", the diagrams (*.bmp) and the band table "NTO-1.rtf" from the
working directory, so start it in that folder. The sample folder is installed
in share/corvane/sample; corvane-launch (the menu entry) copies it to the study
folder ~/Corvane on the first start and starts the trainer there.

Options:
  -h, --help     show this help
      --version  show the version

When the desktop session ends, or SIGTERM, SIGHUP or SIGINT asks it to stop,
it stores a typed hint and the answers it kept as File > Exit does, without
asking; what the pool cannot take then is kept beside it in "tolvin2.mdb.unsaved"
and offered at the next start.

Exit status: 0 closed by the student; 1 the pool could not be opened; 128 plus
the signal's number (143, 129, 130) when a signal ended it; 2 when the student's
work could be neither stored nor kept.
)";

// A signal only writes its number here; the event loop reads it and ends the program as the
// student's File > Exit would, outside the signal handler.
int signalPipe[2] = {-1, -1};

void onStopSignal(int signal)
{
    const char number = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &number, 1);
}

bool catchStopSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
    return true;
}

// The window while the event loop runs: Qt ends the program with exit() when the X connection
// breaks, and then the student's work is stored or kept on the way out.
corvane::frmMarro *liveForm = nullptr;

void endWithoutDisplay()
{
    if (corvane::frmMarro *form = std::exchange(liveForm, nullptr))
        form->endSession();
}

} // namespace

int main(int argc, char **argv)
{
    // Answered before Qt starts, so they work without a display.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (!std::strcmp(argv[i], "--version")) {
            std::printf("corvane %s\n", CORVANE_VERSION);
            return 0;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    corvane::UseAppStyle();
    QApplication::setWindowIcon(corvane::WindowIcon());
    // Lets Wayland desktops match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(CORVANE_APP_ID));

    corvane::frmMarro form;
    int stopSignal = 0;
    bool workKept = true;
    std::unique_ptr<QSocketNotifier> stopNotifier;
    if (catchStopSignals()) {
        stopNotifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(stopNotifier.get(), &QSocketNotifier::activated, &app, [&] {
            char number = 0;
            if (::read(signalPipe[0], &number, 1) != 1 || stopSignal)
                return;
            stopSignal = number;
            workKept = form.endSession();
            liveForm = nullptr;
            QCoreApplication::exit(0); // every event loop, an open message box's too
        });
    }
    // The session manager asks before the logout: stored or kept now, as nothing may be asked.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [&](QSessionManager &) {
        workKept = form.endSession() && workKept;
    });

    if (!form.Start())
        return stopSignal ? 128 + stopSignal : 1;
    if (stopSignal)
        return workKept ? 128 + stopSignal : 2;
    form.show();
    liveForm = &form;
    std::atexit(endWithoutDisplay);
    const int status = app.exec();
    liveForm = nullptr;
    if (!workKept)
        return 2;
    return stopSignal ? 128 + stopSignal : status;
}
