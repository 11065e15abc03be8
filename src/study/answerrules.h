#pragma once

#include <QString>

#include <array>
#include <optional>

namespace corvane {

// The decisions of the trainer window that need no window: what a click on a choice means,
// which choice Drill shows in blue, and where the six answer layouts put the choices. The
// handlers of frmMarro call these and only show the result.

// The last question of the pool as the window was designed: a right answer there stays put.
inline constexpr auto kLastQuestionNumber = "G9D11";

// The choice (1-4) that a key answers with, in every window that takes answers: the keys 1-4 or
// A-D (Qt::Key values); 0 for any other key.
int ChoiceOfKey(int key);

// The tops of the four answer rows, in twips, from the top; one row is 600 twips high.
inline constexpr int kFirstAnswerRowTop = 2520;
inline constexpr int kAnswerRowSpacing = 600;

// The one answer rule: the trainer's answer check, its Drill colours, the practice exam and the
// progress log all judge by these.

// The choice 1..4 that the answer field marks right, or 0 when it marks none (empty, text, a
// number outside 1..4).
int RightChoice(const QString &answerField);

enum class Verdict { NothingToJudge, Right, Wrong };

// A click on choice 1..4 judged against the answer field: an answer that is not a number
// (empty, text, no current record) judges nothing.
Verdict JudgeClick(const QString &answerField, int choice);

// Which of the choices 1..4 are shown in blue: in Drill the right one, in Quiz none; an answer
// that is not a number (an empty one too) marks none.
std::array<bool, 4> HighlightedChoices(const QString &answerField, bool drill);

// The row (0 = the top row) of each of the choices A..D for layout 1..6; the rows show, from the
// top, 1: A B C D  2: B C D A  3: C D A B  4: D A B C  5: B A D C  6: D C A B.
std::array<int, 4> AnswerLayoutRows(int layout);
// The tops of the choice boxes A..D (Text5..Text8) for layout 1..6, in twips.
std::array<int, 4> AnswerLayoutTops(int layout);

// The layout 1..6 for a random number 0 <= r < 1, as the window draws it.
int AnswerLayoutFor(double random);

} // namespace corvane
