/*
 * Turns a key press into a choice 1-4, or 0 when modifiers are held.
 */
#include "studywindows/answerkeys.h"

#include "study/answerrules.h"

#include <QKeyEvent>

namespace corvane {

int ChoiceOfKeyPress(const QKeyEvent &event)
{
    return event.modifiers() & ~Qt::KeypadModifier ? 0 : ChoiceOfKey(event.key());
}

} // namespace corvane
