/*
 * Tests the question-number helpers. TopicOfPrefix maps a pool letter plus a digit to the topic
 * name, and FirstQuestionOfTopic gives the first number of a topic in a pool. FirstQuestionOfTopic
 * otherwise says whether the pool or the topic in that pool is unknown, checking the pool first.
 * PoolLetterOf takes the first character unchanged, and OfferedTopics lists the topics offered.
 * The valid prefixes are generated, so each digit's name is checked against TopicName, while the
 * invalid ones are listed by hand.
 */
#include "data/questionnumber.h"

#include <QTest>

using namespace corvane;

class TestQuestionNumber : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void topicOfPrefix_data();
    void topicOfPrefix();
    void firstQuestionOfTopic_data();
    void firstQuestionOfTopic();
    void poolLetterOf();
    void offeredTopics();
};

void TestQuestionNumber::topicOfPrefix_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("topic"); // empty: no topic

    // Every one of the 47 valid prefixes names the topic of its digit.
    for (const QString pool : {"G", "A", "E", "N", "T"}) {
        // G and T take digits 0 to 9, and A, E and N take 1 to 9, giving 10 + 9 + 9 + 9 + 10 = 47
        // prefixes.
        const int first = (pool == "G" || pool == "T") ? 0 : 1;
        for (int digit = first; digit <= 9; ++digit) {
            const QString prefix = pool + QString::number(digit);
            // The expected name depends only on the digit, so G3 and T3 must name the same topic.
            QTest::newRow(qPrintable(prefix)) << prefix << TopicName(digit);
        }
    }
    // Digit 0 exists only in pools G and T, and anything other than an upper-case known letter
    // followed by a digit, exactly two characters long, has no topic.
    QTest::newRow("A0 has no topic") << "A0" << "";
    QTest::newRow("E0 has no topic") << "E0" << "";
    QTest::newRow("N0 has no topic") << "N0" << "";
    QTest::newRow("lower-case g1") << "g1" << "";
    QTest::newRow("unknown pool letter") << "X1" << "";
    QTest::newRow("one character") << "G" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("three characters") << "G1A" << "";
    QTest::newRow("letter for digit") << "GA" << "";
    QTest::newRow("leading space") << " G" << "";
}

void TestQuestionNumber::topicOfPrefix()
{
    QFETCH(QString, prefix);
    QFETCH(QString, topic);
    // An empty topic column means TopicOfPrefix must return no value.
    const std::optional<QString> found = TopicOfPrefix(prefix);
    if (topic.isEmpty())
        QVERIFY(!found);
    else
        QCOMPARE(found.value_or(QString()), topic);
}

// RF Safety is the digit-0 topic, so it exists in G and T but not in A or E. Topic names must
// match in letter case. The pool is checked before the topic, so pool X gives "no pool" even with
// a valid topic.
void TestQuestionNumber::firstQuestionOfTopic_data()
{
    QTest::addColumn<QString>("pool");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("expected"); // a number, "no pool" or "no topic"

    QTest::newRow("G RF Safety") << "G" << "RF Safety" << "G0A01";
    QTest::newRow("A Commission's Rules") << "A" << "Commission's Rules" << "A1A01";
    QTest::newRow("N Practical Circuits") << "N" << "Practical Circuits" << "N7A01";
    QTest::newRow("T Antennas") << "T" << "Antennas And Feed Lines" << "T9A01";
    QTest::newRow("E RF Safety") << "E" << "RF Safety" << "no topic";
    QTest::newRow("A RF Safety") << "A" << "RF Safety" << "no topic";
    QTest::newRow("lower-case topic") << "G" << "commission's rules" << "no topic";
    QTest::newRow("unknown topic") << "G" << "Contesting" << "no topic";
    QTest::newRow("pool X") << "X" << "Commission's Rules" << "no pool";
    QTest::newRow("empty pool") << "" << "Commission's Rules" << "no pool";
    QTest::newRow("space pool") << " " << "RF Safety" << "no pool";
    QTest::newRow("lower-case pool") << "g" << "Commission's Rules" << "no pool";
}

void TestQuestionNumber::firstQuestionOfTopic()
{
    QFETCH(QString, pool);
    QFETCH(QString, topic);
    QFETCH(QString, expected);
    const FirstQuestion first = FirstQuestionOfTopic(pool, topic);
    // FirstQuestion is a variant. The sentinels pick which alternative it must hold, and otherwise
    // it must hold the QString number.
    if (expected == "no pool")
        QVERIFY(std::holds_alternative<NoSuchPool>(first));
    else if (expected == "no topic")
        QVERIFY(std::holds_alternative<NoSuchTopicInPool>(first));
    else
        QCOMPARE(std::get<QString>(first), expected);
}

void TestQuestionNumber::poolLetterOf()
{
    QCOMPARE(PoolLetterOf("G1A01"), QString("G"));
    // No trimming is done: a leading space is returned as the pool letter, and an empty number
    // gives an empty string.
    QCOMPARE(PoolLetterOf(" G1A01"), QString(" "));
    QCOMPARE(PoolLetterOf(""), QString());
}

// Nine topics, one for each of the digits 1 to 9. The digit-0 RF Safety is left out even though
// pools G and T have it.
void TestQuestionNumber::offeredTopics()
{
    const QStringList topics = OfferedTopics();
    QCOMPARE(topics.size(), 9);
    QCOMPARE(topics.first(), QString("Commission's Rules"));
    QCOMPARE(topics.last(), QString("Antennas And Feed Lines"));
    QVERIFY(!topics.contains("RF Safety"));
}

QTEST_GUILESS_MAIN(TestQuestionNumber)
#include "tst_questionnumber.moc"
