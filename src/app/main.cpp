#include "trainer/frmmarro.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/app/corvane.svg")));

    corvane::frmMarro form;
    if (!form.Start())
        return 1;
    form.show();
    return app.exec();
}
