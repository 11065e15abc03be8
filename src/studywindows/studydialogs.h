#pragma once

#include <QString>
#include <QStringList>

namespace corvane {

// The two questions the study windows ask: which of several items, and yes or no. Like the
// trainer's message box, tests install a scripted implementation.
class StudyDialogs
{
public:
    virtual ~StudyDialogs() = default;
    // The index of the chosen item, or -1 on Cancel; `current` is offered first.
    virtual int choose(const QString &prompt, const QStringList &items, int current) = 0;
    virtual bool confirm(const QString &prompt) = 0;

    static StudyDialogs &current();
    // Installs another implementation (not owned); nullptr restores the real dialogs.
    static void install(StudyDialogs *dialogs);
};

} // namespace corvane
