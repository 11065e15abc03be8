// The floor of the start-up and memory measurements: QApplication and one empty QWidget,
// shown, then exit, the same way corvane-bench-startup leaves.

#include "exposed.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.show();
    corvane::bench::QuitWhenExposed quit(window);
    return app.exec();
}
