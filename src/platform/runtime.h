#pragma once

#include <QPixmap>
#include <QString>

#include <functional>

namespace corvane {

// Lets waiting window events run (repaints, clicks, key presses) and returns.
void DoEvents();

// The screen size in twips.
int ScreenWidth();
int ScreenHeight();

// Loads a bitmap file by name from the working directory; a missing or unreadable file raises
// a RuntimeError that names the file, the folder and the reason.
QPixmap LoadPicture(const QString &fileName);

// Ends the program at once. Tests replace the action so that they can see it happen.
void EndProgram();
void SetEndProgramAction(std::function<void()> action);

// The random source of the answer layout: seeded from the clock; tests may replace it.
void Randomize();
double Rnd(); // 0 <= r < 1
void SetRandomSource(std::function<double()> source);

} // namespace corvane
