#pragma once

#include "pool/elementsources.h"
#include "pool/optionaltables.h"

#include <QChar>
#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>

namespace corvane {

class PoolStore;
class SqliteDb;

// The questions of one element a pool holds, by number in upper case: their texts Question, A,
// B, C, D and answer.
QHash<QString, QStringList> QuestionsOfElement(SqliteDb &db, QChar element);

// Everything an import stores for one element.
struct ElementContent
{
    QChar element;
    QList<QStringList> questions; // GNumber, Question, A, B, C, D, answer
    QList<SyllabusRow> syllabus;  // none for a pool text
    QStringList withdrawn;        // with the syllabus
    QList<FigureListing> figures; // the element's figure questions
    QList<QuestionText> texts;    // its questions in each language of a bank that gives several
    QList<ExamRuleRow> rules;     // the exam rules of its administration; none: the pool's stay
    ElementSource source;
};

// Replaces an element inside the caller's transaction: its questions, Figures, Syllabus and
// Withdrawn rows go, the content's come in, and its Sources row says where they came from.
// Hints stay. A pool that had no table Figures gets one, in which the questions already there
// keep the pictures the built-in catalogue gave them. `stored` is called after each question.
void ReplaceElement(PoolStore &store, const ElementContent &content,
                    const std::function<void(qsizetype stored)> &progress = {});

} // namespace corvane
