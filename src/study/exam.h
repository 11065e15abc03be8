#pragma once

#include "study/progresslog.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace corvane {

class PoolStore;
class PoolStructure;
class StudyModel;

// A whole number below `bound`, uniformly; the program draws from the system's generator,
// tests choose.
using RandomBelow = std::function<quint32(quint32 bound)>;
RandomBelow SystemRandom();

// One question of each group: for every group (its questions as indices), the index drawn.
std::vector<int> DrawOnePerGroup(const std::vector<std::vector<int>> &groups, const RandomBelow &random);
// `count` different questions of `questions` (all of them when fewer), in the order given.
std::vector<int> DrawCount(const std::vector<int> &questions, int count, const RandomBelow &random);

// A question as the exam shows it, read when the exam was drawn.
struct ExamQuestion
{
    QString number;
    QString question;
    QStringList choices; // A to D, in printed order
    QString answer;      // the answer field as stored
    QString digest;
    QString subelement; // its section: "T1", "B-001"
    QString figure;     // the bitmap of its diagram, empty when it has none
};

struct Exam
{
    QString letter;
    QString name; // "Technician"
    int passMark = 0;
    int honoursMark = 0; // 0: none
    std::vector<ExamQuestion> questions;
    std::map<QString, QString> titles; // subelement code -> its title, maybe empty
};

// The questions (indices of the model) of an exam of an element, drawn as its rules say.
std::vector<int> DrawExamQuestions(const PoolStructure &pool, int element, const RandomBelow &random);
// Draws an exam of an element of the model; the questions are read from the pool.
Exam DrawExam(PoolStore &store, const StudyModel &model, int element, const RandomBelow &random);

struct ExamResult
{
    struct Part
    {
        QString subelement;
        int right = 0;
        int asked = 0;
    };
    struct Miss
    {
        int question = 0; // index in the exam
        int chosen = 0;   // 1-4, 0 for no answer
        int right = 0;    // 1-4, 0 when the answer field marks none
    };
    int right = 0;
    int asked = 0;
    int passMark = 0;
    int honoursMark = 0;
    bool passed = false;
    bool honours = false;
    std::vector<Part> parts; // subelements in the order they first appear
    std::vector<Miss> missed;
};

// Scores the chosen answers (1-4, 0 for none), one per question.
ExamResult ScoreExam(const Exam &exam, const std::vector<int> &chosen);

// "You answered 30 of 35 correctly: passed (26 needed).", or where the exam has an honours mark
// "You answered 85 of 100 correctly: passed with honours (70 needed, 80 for honours)."
QString ResultLine(const ExamResult &result);

// The log rows of a finished exam: one per question answered.
std::vector<ProgressRow> ExamRows(const Exam &exam, const std::vector<int> &chosen,
                                  qint64 answeredAt);

} // namespace corvane
