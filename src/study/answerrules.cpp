/*
 * Answer rules without a window. RightChoice parses the answer field, and JudgeClick and
 * HighlightedChoices build on it. The layout functions turn a fixed table of row orders into twip
 * tops.
 */
#include "study/answerrules.h"

#include "core/text.h"

#include <Qt>

namespace corvane {

int RightChoice(const QString &answerField)
{
    // Read as the window always read it: a number, "1.0" and " 2 " included.
    const std::optional<double> value = NumberOf(answerField);
    for (int choice = 1; choice <= 4; ++choice) {
        // An exact comparison: "2.0" gives 2, while "2.5" or "5" match no choice and give 0.
        if (value && *value == choice)
            return choice;
    }
    return 0;
}

int ChoiceOfKey(int key)
{
    // Qt's codes for 1..4 and A..D are consecutive, so Key_3 and Key_C both give 3.
    if (key >= Qt::Key_1 && key <= Qt::Key_4)
        return key - Qt::Key_1 + 1;
    if (key >= Qt::Key_A && key <= Qt::Key_D)
        return key - Qt::Key_A + 1;
    return 0;
}

Verdict JudgeClick(const QString &answerField, int choice)
{
    // An answer field that is no number judges nothing; a number outside 1..4 makes every
    // click wrong.
    if (!NumberOf(answerField))
        return Verdict::NothingToJudge;
    return RightChoice(answerField) == choice ? Verdict::Right : Verdict::Wrong;
}

std::array<bool, 4> HighlightedChoices(const QString &answerField, bool drill)
{
    std::array<bool, 4> blue{};
    // In Quiz `right` stays 0, so no choice is marked.
    const int right = drill ? RightChoice(answerField) : 0;
    if (right)
        blue[static_cast<size_t>(right - 1)] = true;
    return blue;
}

std::array<int, 4> AnswerLayoutRows(int layout)
{
    static const std::array<std::array<int, 4>, 6> rows = {{
        {0, 1, 2, 3},
        {3, 0, 1, 2},
        {2, 3, 0, 1},
        {1, 2, 3, 0},
        {1, 0, 3, 2},
        {2, 3, 1, 0},
    }};
    // at() throws std::out_of_range for a layout outside 1..6.
    return rows.at(static_cast<size_t>(layout - 1));
}

std::array<int, 4> AnswerLayoutTops(int layout)
{
    std::array<int, 4> tops = AnswerLayoutRows(layout);
    for (int &top : tops)
        top = kFirstAnswerRowTop + top * kAnswerRowSpacing;
    return tops;
}

int AnswerLayoutFor(double random)
{
    // Truncation maps [0, 1) onto 1..6; r = 0.99 gives 6.94, so layout 6.
    return static_cast<int>(random * 6 + 1);
}

} // namespace corvane
