#pragma once

#include "studywindows/studydialogs.h"

#include <QQueue>
#include <QStringList>

namespace corvane::test {

// Study dialogs preloaded with answers; they record every prompt. Installed while they live.
class ScriptedStudyDialogs : public StudyDialogs
{
public:
    ScriptedStudyDialogs() { StudyDialogs::install(this); }
    ~ScriptedStudyDialogs() override { StudyDialogs::install(nullptr); }

    int choose(const QString &prompt, const QStringList &items, int current) override
    {
        prompts << prompt;
        offered << items;
        offeredFirst << current;
        return choices.isEmpty() ? -1 : choices.dequeue();
    }
    bool confirm(const QString &prompt) override
    {
        prompts << prompt;
        return confirmations.isEmpty() ? false : confirmations.dequeue();
    }

    QQueue<int> choices; // -1 stands for Cancel
    QQueue<bool> confirmations;
    QStringList prompts;
    QList<QStringList> offered;
    QList<int> offeredFirst; // the item each choice offered first
};

} // namespace corvane::test
