/*
 * Records every prompt in the list for its kind of box and answers from the matching queue. Once a
 * queue is empty, it falls back to a fixed answer: Cancel for inputs, dates and choices, No for
 * questions, and the escape index for button boxes. The constructor installs this object as the
 * Dialogs in use, and the destructor installs null.
 */
#include "support/scripteddialogs.h"

namespace corvane::test {

ScriptedDialogs::ScriptedDialogs()
{
    Dialogs::install(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    Dialogs::install(nullptr);
}

void ScriptedDialogs::messageBox(const QString &prompt)
{
    // A plain message goes through detailsBox with empty details, so messages and details keep one
    // entry each per message.
    detailsBox(prompt, QString());
}

void ScriptedDialogs::detailsBox(const QString &prompt, const QString &shownDetails)
{
    messages << prompt;
    details << shownDetails;
    // The prompt is already recorded when onMessage runs, so the callback can see it in messages.
    if (onMessage)
        onMessage(prompt);
}

QString ScriptedDialogs::inputBox(const QString &prompt)
{
    inputPrompts << prompt;
    return inputAnswers.isEmpty() ? QString() : inputAnswers.dequeue();
}

QString ScriptedDialogs::textBox(const QString &prompt)
{
    textPrompts << prompt;
    // A long-text box is recorded in textPrompts and, through inputBox, in inputPrompts as well,
    // and it takes its answer from inputAnswers.
    return inputBox(prompt);
}

bool ScriptedDialogs::questionBox(const QString &prompt)
{
    questions << prompt;
    // onQuestion runs before the queue is read, so it can still push the answer that this very
    // call returns.
    if (onQuestion)
        onQuestion(prompt);
    // The default button is listed first, and for a yes-or-no box that is No.
    buttons << QStringList{QStringLiteral("No"), QStringLiteral("Yes")};
    return questionAnswers.isEmpty() ? false : questionAnswers.dequeue();
}

bool ScriptedDialogs::offerBox(const QString &prompt, const QString &accept, const QString &decline)
{
    questions << prompt;
    if (onQuestion)
        onQuestion(prompt);
    buttons << QStringList{accept, decline};
    return questionAnswers.isEmpty() ? false : questionAnswers.dequeue();
}

int ScriptedDialogs::buttonsBox(const QString &prompt, const QStringList &shownButtons, int escape)
{
    questions << prompt;
    if (onQuestion)
        onQuestion(prompt);
    buttons << shownButtons;
    // With no scripted index left, the box returns the index given as escape, as if Escape were
    // pressed.
    return buttonAnswers.isEmpty() ? escape : buttonAnswers.dequeue();
}

QDate ScriptedDialogs::dateBox(const QString &prompt, const QDate &earliest)
{
    datePrompts << prompt;
    earliestDates << earliest;
    return dateAnswers.isEmpty() ? QDate() : dateAnswers.dequeue();
}

int ScriptedDialogs::choose(const QString &prompt, const QStringList &items, int first)
{
    choicePrompts << prompt;
    offered << items;
    offeredFirst << first;
    return choices.isEmpty() ? -1 : choices.dequeue();
}

} // namespace corvane::test
