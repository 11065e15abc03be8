// The trainer started as src/app/main.cpp starts it, in the working directory's pool: the
// first question shown (Text1_Change has run inside Start), the window on screen, then exit.

#include "exposed.h"

#include "platform/appstyle.h"
#include "trainer/frmmarro.h"
#include "trainer/windowicon.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    corvane::UseAppStyle();
    QApplication::setWindowIcon(corvane::WindowIcon());

    corvane::frmMarro form;
    if (!form.Start())
        return 1;
    form.show();
    corvane::bench::QuitWhenExposed quit(form);
    return app.exec();
}
