/*
 * Pure rules for judging a clicked choice, for marking the right choice in drill mode, and for
 * placing the four answer rows by one of six layouts.
 */
#include "trainer/answerrules.h"

#include "core/text.h"

namespace corvane {

Verdict JudgeClick(const QString &answerField, int choice)
{
    const std::optional<double> correct = NumberOf(answerField);
    if (!correct)
        return Verdict::NothingToJudge;
    // The answer field must read as the choice's number: "3" makes choice 3 right and every other
    // choice wrong.
    return *correct == choice ? Verdict::Right : Verdict::Wrong;
}

std::array<bool, 4> HighlightedChoices(const QString &answerField, bool drill)
{
    std::array<bool, 4> blue{};
    if (!drill)
        return blue;
    const std::optional<double> correct = NumberOf(answerField);
    for (int choice = 1; choice <= 4; ++choice)
        blue[static_cast<size_t>(choice - 1)] = correct && *correct == choice;
    return blue;
}

std::array<int, 4> AnswerLayoutTops(int layout)
{
    // Row of each of A..D, counted from the top, for each layout.
    static const std::array<std::array<int, 4>, 6> rows = {{
        {0, 1, 2, 3},
        {3, 0, 1, 2},
        {2, 3, 0, 1},
        {1, 2, 3, 0},
        {1, 0, 3, 2},
        {2, 3, 1, 0},
    }};
    std::array<int, 4> tops{};
    // at() throws std::out_of_range for a layout outside 1..6. Layout 2 puts A on row 3, so its
    // top is kFirstAnswerRowTop plus three row spacings.
    const std::array<int, 4> &row = rows.at(static_cast<size_t>(layout - 1));
    for (size_t i = 0; i < 4; ++i)
        tops[i] = kFirstAnswerRowTop + row[i] * kAnswerRowSpacing;
    return tops;
}

int AnswerLayoutFor(double random)
{
    // For a value in [0,1) this yields 1..6; 0.5 gives 4.
    return static_cast<int>(random * 6 + 1);
}

} // namespace corvane
