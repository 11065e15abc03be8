/*
 * Starts the trainer: --help and --version are answered before any display is needed, then Qt is
 * set up, the main form and a SessionEnd bound to it are built, and the event loop runs. Every
 * exit after Qt starts passes its status through SessionEnd whenever a signal has been recorded.
 * The window is shown only after form.Start() succeeds.
 */
#include "platform/appstyle.h"
#include "trainer/frmmarro.h"
#include "trainer/sessionend.h"
#include "trainer/windowicon.h"

#include <QApplication>
#include <QSessionManager>

#include <cstdio>
#include <cstring>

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

When the desktop session ends, SIGTERM, SIGHUP or SIGINT asks it to stop, or
the display goes away, it stores a typed hint and the answers it kept as
File > Exit does, without asking; what the pool cannot take then is kept beside
it in "tolvin2.mdb.unsaved" and offered at the next start.

Exit status: 0 closed by the student; 1 the pool could not be opened, or the
display went away (Qt's own status; the work is kept as at a signal); 128 plus
the signal's number (143, 129, 130) when a signal ended it; 2 when the student's
work could be neither stored nor kept.
)";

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
    // Declared after form, so it is destroyed first while the form it holds still exists.
    corvane::SessionEnd end(form);
    // The session manager asks before the logout: stored or kept now, as nothing may be asked.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [&end](QSessionManager &) { end.commitData(); });
    // A pool that cannot be opened gives status 1, but if a signal came in during Start,
    // SessionEnd settles the status instead.
    if (!form.Start())
        return end.signal() ? end.exitStatus(1) : 1;
    // A signal during a successful Start ends the program before the window is ever shown.
    if (end.signal())
        return end.exitStatus(0);
    form.show();
    // Qt's status, such as 0 when the student closes the window, goes through SessionEnd, which
    // the usage text says turns a SIGTERM into 143.
    return end.exitStatus(app.exec());
}
