#pragma once

class QKeyEvent;

namespace corvane {

// The choice (1-4) a key press answers with, in every window that takes answers: 1-4 or A-D,
// from the keypad too, without Shift, Ctrl or Alt; 0 for any other press.
int ChoiceOfKeyPress(const QKeyEvent &event);

} // namespace corvane
