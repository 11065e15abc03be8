#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace corvane {

// The first character of a question number, untrimmed; empty for an empty number.
QString PoolLetterOf(const QString &number);

// The topic of a two-character prefix such as "G1", or nothing for any other text.
std::optional<QString> TopicOfPrefix(const QString &prefix);

struct NoSuchPool {};
struct NoSuchTopicInPool {};
using FirstQuestion = std::variant<QString, NoSuchPool, NoSuchTopicInPool>;

// The number of the first question of a topic in a pool ("N7A01"), or why there is none.
FirstQuestion FirstQuestionOfTopic(const QString &poolLetter, const QString &topic);

// The nine topics that the topic lists offer, in digit order (no "RF Safety").
QStringList OfferedTopics();

// The ten topic names by digit.
QString TopicName(int digit);

} // namespace corvane
