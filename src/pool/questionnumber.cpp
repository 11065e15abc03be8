/*
 * Maps question-number prefixes to topic names. The digit after the pool letter indexes kTopics,
 * and firstDigitOfPool decides per upper-case letter whether digit 0 is allowed; any other letter
 * has no topics.
 */
#include "pool/questionnumber.h"

#include <array>

namespace corvane {

namespace {

// The index is the topic's digit.
const std::array<const char *, 10> kTopics = {
    "RF Safety",
    "Commission's Rules",
    "Operating Procedures",
    "Radio Wave Propagation",
    "Amateur Radio Practices",
    "Electrical Principles",
    "Circuit Components",
    "Practical Circuits",
    "Signals And Emissions",
    "Antennas And Feed Lines",
};

// Pools G and T have the ten topics; A, E and N have no "RF Safety".
int firstDigitOfPool(QChar letter)
{
    switch (letter.unicode()) {
    case 'G':
    case 'T':
        return 0;
    case 'A':
    case 'E':
    case 'N':
        return 1;
    default:
        return -1;
    }
}

} // namespace

QString TopicName(int digit)
{
    // kTopics.at throws std::out_of_range for a digit outside 0 to 9.
    return QString::fromLatin1(kTopics.at(static_cast<size_t>(digit)));
}

QString PoolLetterOf(const QString &number)
{
    return number.left(1);
}

// Letter case matters: "g1" gives nothing. "E0" gives nothing, while "G0" gives "RF Safety".
std::optional<QString> TopicOfPrefix(const QString &prefix)
{
    if (prefix.size() != 2)
        return std::nullopt;
    const int firstDigit = firstDigitOfPool(prefix.at(0));
    const QChar digit = prefix.at(1);
    if (firstDigit < 0 || digit < QLatin1Char('0') || digit > QLatin1Char('9'))
        return std::nullopt;
    const int value = digit.unicode() - '0';
    if (value < firstDigit)
        return std::nullopt;
    return TopicName(value);
}

FirstQuestion FirstQuestionOfTopic(const QString &poolLetter, const QString &topic)
{
    if (poolLetter.size() != 1 || firstDigitOfPool(poolLetter.at(0)) < 0)
        return NoSuchPool{};
    // The search starts at the pool's first digit. ("N", "Circuit Components") gives "N6A01";
    // ("A", "RF Safety") gives NoSuchTopicInPool.
    for (int digit = firstDigitOfPool(poolLetter.at(0)); digit <= 9; ++digit) {
        if (topic == TopicName(digit))
            return poolLetter + QString::number(digit) + QStringLiteral("A01");
    }
    return NoSuchTopicInPool{};
}

QStringList OfferedTopics()
{
    QStringList topics;
    // Starts at 1, skipping digit 0.
    for (int digit = 1; digit <= 9; ++digit)
        topics << TopicName(digit);
    return topics;
}

} // namespace corvane
