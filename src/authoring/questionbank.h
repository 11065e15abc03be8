#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace corvane {

// One question of a bank published as delimited text (ISED's Basic and Advanced banks): an id
// such as "B-001-001-001", then in English and again in French the question, the right answer
// and three wrong ones.
struct BankQuestion
{
    int line = 0;   // from 1
    QString number; // "B-001-001-001"
    std::array<QString, 5> english; // question, right answer, three wrong answers
    std::array<QString, 5> french;
};

struct QuestionBank
{
    QChar element; // 'B' or 'A': the letter every id starts with
    QList<BankQuestion> questions; // in the bank's order
    QStringList sections; // "B-001", in the order they first appear
    QStringList topics;   // "B-001-001"
    // Why the bank cannot be imported ("line 12: 9 fields, 11 expected"); empty when it can.
    // Nothing of a bank with a problem is meant to be kept.
    QString problem;
};

// Whether a text is such a bank: its first line starts with the field name "question_id".
bool IsQuestionBankText(const QString &text);
// The bytes of a bank as text: UTF-8 (a byte-order mark dropped) when they are valid UTF-8,
// else Windows-1252.
QString DecodeBankText(const QByteArray &bytes);
// Reads a bank: one header line, then a question a line of 11 fields separated by ";". Line
// ends may be CRLF or LF; blank lines are skipped. Ids are "L-NNN-NNN-NNN" with one letter L
// for the whole bank; the topic is the id's first three parts, the section its first two.
QuestionBank ParseQuestionBank(const QString &text);

} // namespace corvane
