#include "platform/appstyle.h"
#include "trainer/frmmarro.h"
#include "trainer/windowicon.h"

#include <QApplication>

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

Exit status: 0 closed by the student; 1 the pool could not be opened.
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
    if (!form.Start())
        return 1;
    form.show();
    return app.exec();
}
