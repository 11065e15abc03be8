/*
 * Draws practice exams and scores them. DrawExamQuestions picks model indices as the element's
 * rule says: a fixed count from all its questions, or one from each group. DrawExam reads each
 * picked question's row from the pool store into an ExamQuestion, and may shuffle its choices.
 * ScoreExam checks the chosen answers against RightChoice and tallies them by subelement.
 * ResultLine and ExamRows then turn that score, or the answered questions, into the summary
 * sentence and the log rows. Every random draw goes through the injected RandomBelow, so a fixed
 * sequence gives a fixed exam.
 */
#include "study/exam.h"

#include "pool/poolstore.h"
#include "study/studymodel.h"
#include "study/studyrules.h"

#include <QRandomGenerator>

#include <algorithm>
#include <array>

namespace corvane {

RandomBelow SystemRandom()
{
    // Each call draws from Qt's shared global generator; bounded(n) yields a value from 0 to n-1.
    return [](quint32 bound) { return QRandomGenerator::global()->bounded(bound); };
}

std::vector<int> DrawOnePerGroup(const std::vector<std::vector<int>> &groups, const RandomBelow &random)
{
    std::vector<int> drawn;
    drawn.reserve(groups.size());
    for (const std::vector<int> &group : groups) {
        // An empty group is skipped, so the result can be shorter than `groups` and no longer
        // lines up with it by position.
        if (group.empty())
            continue;
        const quint32 pick = random(static_cast<quint32>(group.size()));
        // The clamp keeps a RandomBelow that returns `bound` or more inside the group: with 3
        // questions and a draw of 5, the last question (position 2) is taken.
        drawn.push_back(group.at(std::min<size_t>(pick, group.size() - 1)));
    }
    return drawn;
}

std::vector<int> DrawCount(const std::vector<int> &questions, int count, const RandomBelow &random)
{
    // A partial Fisher-Yates shuffle of positions, put back in pool order.
    std::vector<size_t> positions(questions.size());
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = i;
    // A negative count draws nothing, and a count above the size draws everything: 10 questions
    // with count 35 gives wanted 10.
    const size_t wanted = std::min(positions.size(), static_cast<size_t>(std::max(0, count)));
    for (size_t i = 0; i < wanted; ++i) {
        const size_t left = positions.size() - i;
        // Each step picks from the positions not yet fixed, clamped like DrawOnePerGroup: with 5
        // questions and i = 1, left is 4, the draw is 0 to 3 and pick is 1 to 4.
        const size_t pick = i + std::min<size_t>(random(static_cast<quint32>(left)), left - 1);
        std::swap(positions[i], positions[pick]);
    }
    positions.resize(wanted);
    // Sorting the kept positions puts the drawn questions back in the input's order rather than
    // the order they were drawn.
    std::sort(positions.begin(), positions.end());
    std::vector<int> drawn;
    for (const size_t at : positions)
        drawn.push_back(questions[at]);
    return drawn;
}

std::vector<int> DrawExamQuestions(const PoolStructure &model, int element, const RandomBelow &random)
{
    const StudyElement &e = model.elements().at(size_t(element));
    const ExamRuleRow rule = model.rules().rule(e.letter);
    // Under the "count" rule the element's groups are pooled and rule.questions of them are drawn;
    // any other value draws one per group.
    if (rule.draw == QLatin1String("count")) {
        std::vector<int> all;
        for (const int g : e.groups) {
            const std::vector<int> &questions = model.groups().at(size_t(g)).questions;
            all.insert(all.end(), questions.begin(), questions.end());
        }
        // Sorted so the drawn questions come out in ascending model index across all groups, not
        // grouped by where they were gathered.
        std::sort(all.begin(), all.end());
        return DrawCount(all, rule.questions, random);
    }
    std::vector<std::vector<int>> groups;
    for (const int g : e.groups)
        groups.push_back(model.groups().at(size_t(g)).questions);
    return DrawOnePerGroup(groups, random);
}

Exam DrawExam(PoolStore &store, const StudyModel &model, int element, const RandomBelow &random)
{
    const StudyElement &e = model.elements().at(size_t(element));
    Exam exam;
    exam.letter = e.letter;
    exam.name = e.name;
    exam.passMark = e.passMark;
    exam.honoursMark = e.honoursMark;
    for (const StudySubelement &sub : e.subelements)
        exam.titles[sub.code] = sub.title;
    const ExamRules &rules = model.pool().rules();
    const bool shuffle = rules.rule(e.letter).shuffleChoices;
    for (const int index : DrawExamQuestions(model.pool(), element, random)) {
        const StudyQuestion &question = model.questions().at(size_t(index));
        // The record's fields are read by position: 0 number, 1 question text, 2 to 5 the four
        // choices, 6 the answer field; shorter rows are skipped like missing ones, so the exam can
        // have fewer questions than were drawn.
        const std::optional<QStringList> record = store.record(PoolTable(), question.rowid);
        if (!record || record->size() < 7)
            continue; // deleted since the model was read
        const QStringList &fields = *record;
        ExamQuestion shown{StudyNumber(fields.at(0)), fields.at(1), fields.mid(2, 4),
                           fields.at(6), QuestionDigest(fields), rules.sectionOf(fields.at(0)), QString()};
        // RightChoice gives 0 when the answer field marks no choice; such questions keep their
        // printed order.
        const int right = RightChoice(shown.answer);
        if (shuffle && right > 0) {
            // An order drawn for this exam; the answer follows its choice. The digest stays the
            // bank's, so the log does not see the order.
            std::array<int, 4> order{0, 1, 2, 3};
            // A Fisher-Yates shuffle of the four positions, its draw clamped to i like the other
            // draws.
            for (int i = 3; i > 0; --i)
                std::swap(order[size_t(i)], order[std::min<size_t>(random(quint32(i + 1)), size_t(i))]);
            QStringList choices;
            for (const int from : order)
                choices << shown.choices.at(from);
            shown.choices = choices;
            // The answer becomes the new position of the old right choice: with right 2 (position
            // 1) and order {2,0,3,1}, position 1 sits at index 3, so the answer is "4".
            shown.answer = QString::number(int(std::find(order.begin(), order.end(), right - 1) - order.begin()) + 1);
        }
        exam.questions.push_back(shown);
    }
    return exam;
}

ExamResult ScoreExam(const Exam &exam, const std::vector<int> &chosen)
{
    ExamResult result;
    result.passMark = exam.passMark;
    result.honoursMark = exam.honoursMark;
    result.asked = static_cast<int>(exam.questions.size());
    for (size_t i = 0; i < exam.questions.size(); ++i) {
        const ExamQuestion &question = exam.questions[i];
        // A `chosen` shorter than the exam counts the remaining questions as unanswered.
        const int choice = i < chosen.size() ? chosen[i] : 0;
        const int right = RightChoice(question.answer);
        // No answer (0) is never right, even when the answer field marks none and RightChoice is 0
        // too.
        const bool isRight = choice != 0 && choice == right;
        // A linear search, so parts keep the order in which their subelements first appear in the
        // exam.
        auto part = std::find_if(result.parts.begin(), result.parts.end(),
                                 [&](const ExamResult::Part &p) { return p.subelement == question.subelement; });
        if (part == result.parts.end()) {
            result.parts.push_back({question.subelement, 0, 0});
            part = result.parts.end() - 1;
        }
        ++part->asked;
        if (isRight) {
            ++part->right;
            ++result.right;
        } else {
            result.missed.push_back({static_cast<int>(i), choice, right});
        }
    }
    // Passing needs at least passMark right; honours needs a pass and a non-zero honoursMark
    // reached: 30 right with pass 26 and no honours mark is a plain pass.
    result.passed = result.right >= result.passMark;
    result.honours = result.passed && result.honoursMark > 0 && result.right >= result.honoursMark;
    return result;
}

QString ResultLine(const ExamResult &result)
{
    const QString verdict = result.honours  ? QStringLiteral("passed with honours")
                            : result.passed ? QStringLiteral("passed")
                                            : QStringLiteral("not passed");
    if (result.honoursMark > 0)
        return QStringLiteral("You answered %1 of %2 correctly: %3 (%4 needed, %5 for honours).")
            .arg(result.right)
            .arg(result.asked)
            .arg(verdict)
            .arg(result.passMark)
            .arg(result.honoursMark);
    return QStringLiteral("You answered %1 of %2 correctly: %3 (%4 needed).")
        .arg(result.right)
        .arg(result.asked)
        .arg(verdict)
        .arg(result.passMark);
}

std::vector<ProgressRow> ExamRows(const Exam &exam, const std::vector<int> &chosen,
                                  qint64 answeredAt)
{
    std::vector<ProgressRow> rows;
    // Unanswered questions (0) give no row, and the loop stops at the shorter of the two lists.
    for (size_t i = 0; i < exam.questions.size() && i < chosen.size(); ++i) {
        if (chosen[i] == 0)
            continue;
        const ExamQuestion &question = exam.questions[i];
        // Every row gets the same answeredAt; the digest is the one stored when the exam was
        // drawn, not affected by any shuffle.
        rows.push_back({question.number, answeredAt, AnswerMode::Exam,
                        chosen[i] == RightChoice(question.answer), question.digest});
    }
    return rows;
}

} // namespace corvane
