#pragma once

#include "platform/dialogs.h"

#include <QQueue>
#include <QStringList>

#include <functional>

namespace corvane::test {

// Dialogs that a test preloads with the answers of the input boxes, questions and choices, and
// that record every prompt. Installed for the lifetime of the object.
class ScriptedDialogs : public Dialogs
{
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    void messageBox(const QString &prompt) override;
    void detailsBox(const QString &prompt, const QString &details) override;
    QString inputBox(const QString &prompt) override;
    // Answered from inputAnswers, as an input box is; the prompt in textPrompts too.
    QString textBox(const QString &prompt) override;
    bool questionBox(const QString &prompt) override;
    bool offerBox(const QString &prompt, const QString &accept, const QString &decline) override;
    int buttonsBox(const QString &prompt, const QStringList &buttons, int escape) override;
    QDate dateBox(const QString &prompt, const QDate &earliest) override;
    int choose(const QString &prompt, const QStringList &items, int offered) override;

    QQueue<QString> inputAnswers; // the empty text stands for Cancel
    QQueue<bool> questionAnswers; // Yes is true; No when none is left
    QStringList questions;
    QList<QStringList> buttons; // of each question, the default first: {"No", "Yes"} for yes or no
    // Of a box with more buttons (also recorded in questions and buttons): the index clicked;
    // Escape's when none is left.
    QQueue<int> buttonAnswers;
    QQueue<QDate> dateAnswers; // an invalid date stands for Cancel, as does an empty queue
    QStringList datePrompts;
    QList<QDate> earliestDates; // the first day each date box allowed
    QStringList messages;
    QStringList details; // behind "Show Details...", one entry per message (empty for none)
    QStringList inputPrompts;
    QStringList textPrompts; // the prompts of the boxes for long texts
    QQueue<int> choices; // -1 stands for Cancel, as does an empty queue
    QStringList choicePrompts;
    QList<QStringList> offered; // the items of each choice
    QList<int> offeredFirst; // the item each choice offered first
    // Runs while a message box is "open", to act as a student would meanwhile.
    std::function<void(const QString &)> onMessage;
    // Runs while a question is "open", before its scripted answer is given.
    std::function<void(const QString &)> onQuestion;
};

} // namespace corvane::test
