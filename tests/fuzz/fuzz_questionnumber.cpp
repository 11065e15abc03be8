/*
 libFuzzer target for the question-number and topic functions and the find by number. Built by tests/fuzz/CMakeLists.txt (scripts/fuzz).

 Input: byte 0 holds flags (bit 7: the rest is raw UTF-16, lone surrogates included, instead of
 UTF-8; bits 0-3: a topic digit). The rest is split at its first newline into a question number
 and a topic name; a second newline starts another stored number. The number is what the
 student may type into Search, the topic what the topic list may hold.
*/

#include "pool/poolstore.h"
#include "pool/questionnumber.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace corvane;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The pools and the first topic digit each one has.
int firstDigitOf(const QString &letter)
{
    if (letter == QLatin1String("G") || letter == QLatin1String("T"))
        return 0;
    if (letter == QLatin1String("A") || letter == QLatin1String("E") || letter == QLatin1String("N"))
        return 1;
    return -1;
}

void checkPrefix(const QString &prefix)
{
    const std::optional<QString> topic = TopicOfPrefix(prefix);
    const bool valid = prefix.size() == 2 && firstDigitOf(prefix.left(1)) >= 0 && isDigit(prefix[1])
                       && prefix[1].unicode() - '0' >= firstDigitOf(prefix.left(1));
    require(topic.has_value() == valid);
    if (!topic)
        return;
    require(*topic == TopicName(prefix[1].unicode() - '0'));
    // The way back: the topic's first question lies in the same pool and topic.
    const FirstQuestion first = FirstQuestionOfTopic(prefix.left(1), *topic);
    const QString *number = std::get_if<QString>(&first);
    require(number && *number == prefix + QLatin1String("A01"));
}

void checkTopicJump(const QString &number, const QString &topic)
{
    const QString letter = PoolLetterOf(number);
    require(letter == number.left(1));
    const FirstQuestion first = FirstQuestionOfTopic(letter, topic);
    const int firstDigit = firstDigitOf(letter);
    if (firstDigit < 0) {
        require(std::holds_alternative<NoSuchPool>(first));
        return;
    }
    bool known = false;
    for (int digit = firstDigit; digit <= 9; ++digit)
        known = known || topic == TopicName(digit);
    if (!known) {
        require(std::holds_alternative<NoSuchTopicInPool>(first));
        return;
    }
    const QString *target = std::get_if<QString>(&first);
    require(target && target->size() == 5 && target->startsWith(letter)
            && target->endsWith(QLatin1String("A01")));
    require(TopicOfPrefix(target->left(2)) == topic);
    // Only the nine offered topics and "RF Safety" of pools G and T lead anywhere.
    require(OfferedTopics().contains(topic) || (topic == TopicName(0) && firstDigit == 0));
}

// SQLite's NOCASE: ASCII letters fold, nothing else does.
QByteArray asciiFolded(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    for (char &c : bytes) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return bytes;
}

// A typed number is a value of the query: it finds exactly the records whose number equals it
// ignoring ASCII letter case, whatever quotes, percent signs or underscores it holds.
void checkFind(const QStringList &numbers)
{
    static const std::shared_ptr<PoolStore> store = PoolStore::create(QStringLiteral(":memory:"));
    store->db().exec("DELETE FROM pool");
    std::vector<std::int64_t> rowids;
    for (const QString &number : numbers)
        rowids.push_back(store->insert(PoolTable(), {number, number, number, number, number, number, number}));
    const QString &asked = numbers.first();
    std::vector<std::int64_t> expected;
    if (!asked.isEmpty()) {
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            if (asciiFolded(numbers[i]) == asciiFolded(asked))
                expected.push_back(rowids[std::size_t(i)]);
        }
    }
    const std::vector<std::int64_t> found = asked.isEmpty() ? std::vector<std::int64_t>()
                                                             : store->find(PoolTable(), 0, asked);
    require(found == expected);
    for (std::int64_t rowid : found) {
        const std::optional<QStringList> record = store->record(PoolTable(), rowid);
        require(record && record->size() == 7 && asciiFolded(record->at(0)) == asciiFolded(asked));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const auto *body = reinterpret_cast<const char *>(data + 1);
    const auto length = static_cast<qsizetype>(size - 1);
    QString text;
    if (data[0] & 0x80) {
        // Copied, not cast: the input bytes need not be aligned for 16-bit units.
        text = QString(length / 2, Qt::Uninitialized);
        std::memcpy(text.data(), body, static_cast<std::size_t>(length / 2) * 2);
    } else {
        text = QString::fromUtf8(body, length);
    }
    const int digit = (data[0] & 0x0F) % 10;
    require(!TopicName(digit).isEmpty());

    const QStringList parts = text.split(QLatin1Char('\n'));
    const QString number = parts.at(0);
    const QString topic = parts.size() > 1 ? parts.at(1) : TopicName(digit);

    checkPrefix(number.left(2));
    checkPrefix(number.left(1) + QString::number(digit));
    checkTopicJump(number, topic);
    checkTopicJump(number, TopicName(digit));

    // SQLite compares text up to a NUL and stores lone surrogates as U+FFFD; a number typed
    // into the search box holds neither, so the model of the find leaves them out.
    QStringList stored;
    for (QString part : parts) {
        part.replace(QChar(0), QLatin1Char(' '));
        stored << QString::fromUtf8(part.toUtf8());
    }
    checkFind(stored);
    return 0;
}
