/*
 * Supplies the StudyDialogs that current() returns to the whole program: a Qt implementation built
 * on QInputDialog and QMessageBox, which a pointer set through install replaces while it is
 * non-null.
 */
#include "studywindows/studydialogs.h"

#include "platform/dialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace corvane {

namespace {

class QtStudyDialogs : public StudyDialogs
{
public:
    int choose(const QString &prompt, const QStringList &items, int current) override
    {
        bool ok = false;
        const QString chosen = QInputDialog::getItem(QApplication::activeWindow(),
                                                     QString::fromLatin1(kApplicationTitle), prompt,
                                                     items, current, false, &ok);
        // The chosen item is found by its text, so among duplicate items the first index with that
        // text is returned.
        return ok ? static_cast<int>(items.indexOf(chosen)) : -1;
    }

    bool confirm(const QString &prompt) override
    {
        // No is the default button, so pressing Enter without choosing answers false.
        return QMessageBox::question(QApplication::activeWindow(), QString::fromLatin1(kApplicationTitle),
                                     prompt, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               == QMessageBox::Yes;
    }
};

QtStudyDialogs realDialogs;
StudyDialogs *installed = nullptr;

} // namespace

StudyDialogs &StudyDialogs::current()
{
    return installed ? *installed : realDialogs;
}

void StudyDialogs::install(StudyDialogs *dialogs)
{
    installed = dialogs;
}

} // namespace corvane
