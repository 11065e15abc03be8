/*
 * Checks the pool's question-number rules: which topic a two-character prefix (pool letter and
 * digit) names, which number starts a topic in a pool, the pool letter of a number, and the topics
 * offered for choice. Table-driven cases come in pairs: a _data slot adds named rows and its
 * partner reads them with QFETCH, so a new case is one more newRow line. Absent results are
 * std::optional for topics and the FirstQuestion variant, whose QString, NoSuchPool or
 * NoSuchTopicInPool alternative each case checks by kind.
 */
#include "pool/questionnumber.h"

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
    QTest::newRow("G0") << "G0" << "RF Safety";
    QTest::newRow("G1") << "G1" << "Commission's Rules";
    QTest::newRow("G2") << "G2" << "Operating Procedures";
    QTest::newRow("G3") << "G3" << "Radio Wave Propagation";
    QTest::newRow("G4") << "G4" << "Amateur Radio Practices";
    QTest::newRow("G5") << "G5" << "Electrical Principles";
    QTest::newRow("G6") << "G6" << "Circuit Components";
    QTest::newRow("G7") << "G7" << "Practical Circuits";
    QTest::newRow("G8") << "G8" << "Signals And Emissions";
    QTest::newRow("G9") << "G9" << "Antennas And Feed Lines";
    QTest::newRow("A1") << "A1" << "Commission's Rules";
    QTest::newRow("A2") << "A2" << "Operating Procedures";
    QTest::newRow("A3") << "A3" << "Radio Wave Propagation";
    QTest::newRow("A4") << "A4" << "Amateur Radio Practices";
    QTest::newRow("A5") << "A5" << "Electrical Principles";
    QTest::newRow("A6") << "A6" << "Circuit Components";
    QTest::newRow("A7") << "A7" << "Practical Circuits";
    QTest::newRow("A8") << "A8" << "Signals And Emissions";
    QTest::newRow("A9") << "A9" << "Antennas And Feed Lines";
    QTest::newRow("E1") << "E1" << "Commission's Rules";
    QTest::newRow("E2") << "E2" << "Operating Procedures";
    QTest::newRow("E3") << "E3" << "Radio Wave Propagation";
    QTest::newRow("E4") << "E4" << "Amateur Radio Practices";
    QTest::newRow("E5") << "E5" << "Electrical Principles";
    QTest::newRow("E6") << "E6" << "Circuit Components";
    QTest::newRow("E7") << "E7" << "Practical Circuits";
    QTest::newRow("E8") << "E8" << "Signals And Emissions";
    QTest::newRow("E9") << "E9" << "Antennas And Feed Lines";
    QTest::newRow("N1") << "N1" << "Commission's Rules";
    QTest::newRow("N2") << "N2" << "Operating Procedures";
    QTest::newRow("N3") << "N3" << "Radio Wave Propagation";
    QTest::newRow("N4") << "N4" << "Amateur Radio Practices";
    QTest::newRow("N5") << "N5" << "Electrical Principles";
    QTest::newRow("N6") << "N6" << "Circuit Components";
    QTest::newRow("N7") << "N7" << "Practical Circuits";
    QTest::newRow("N8") << "N8" << "Signals And Emissions";
    QTest::newRow("N9") << "N9" << "Antennas And Feed Lines";
    QTest::newRow("T0") << "T0" << "RF Safety";
    QTest::newRow("T1") << "T1" << "Commission's Rules";
    QTest::newRow("T2") << "T2" << "Operating Procedures";
    QTest::newRow("T3") << "T3" << "Radio Wave Propagation";
    QTest::newRow("T4") << "T4" << "Amateur Radio Practices";
    QTest::newRow("T5") << "T5" << "Electrical Principles";
    QTest::newRow("T6") << "T6" << "Circuit Components";
    QTest::newRow("T7") << "T7" << "Practical Circuits";
    QTest::newRow("T8") << "T8" << "Signals And Emissions";
    QTest::newRow("T9") << "T9" << "Antennas And Feed Lines";
    // Digit 0, RF Safety, exists only in pools G and T, so A0, E0 and N0 name nothing even though
    // their letter and digit are each valid.
    QTest::newRow("A0 has no topic") << "A0" << "";
    QTest::newRow("E0 has no topic") << "E0" << "";
    QTest::newRow("N0 has no topic") << "N0" << "";
    // Matching is exact: no case folding, no trimming, and the prefix must be exactly a capital
    // pool letter followed by a digit.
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
    // value_or turns a missing topic into an empty string, so an unexpected miss fails the
    // QCOMPARE instead of throwing bad_optional_access.
    const std::optional<QString> found = TopicOfPrefix(prefix);
    if (topic.isEmpty())
        QVERIFY(!found);
    else
        QCOMPARE(found.value_or(QString()), topic);
}

void TestQuestionNumber::firstQuestionOfTopic_data()
{
    QTest::addColumn<QString>("pool");
    QTest::addColumn<QString>("topic");
    // The two sentinel words can never be question numbers, so one string column covers all three
    // alternatives of the variant.
    QTest::addColumn<QString>("expected"); // a number, "no pool" or "no topic"

    // The first number of a topic is the pool letter, the topic's digit, then A01: G with RF
    // Safety (digit 0) gives G0A01, T with Antennas And Feed Lines (digit 9) gives T9A01.
    QTest::newRow("G RF Safety") << "G" << "RF Safety" << "G0A01";
    QTest::newRow("A Commission's Rules") << "A" << "Commission's Rules" << "A1A01";
    QTest::newRow("N Practical Circuits") << "N" << "Practical Circuits" << "N7A01";
    QTest::newRow("T Antennas") << "T" << "Antennas And Feed Lines" << "T9A01";
    // RF Safety is a real topic, but only of G and T, so for E and A the pool is known and the
    // topic is what is missing.
    QTest::newRow("E RF Safety") << "E" << "RF Safety" << "no topic";
    QTest::newRow("A RF Safety") << "A" << "RF Safety" << "no topic";
    // Topic names are compared case-sensitively, as prefixes are.
    QTest::newRow("lower-case topic") << "G" << "commission's rules" << "no topic";
    QTest::newRow("unknown topic") << "G" << "Contesting" << "no topic";
    // Anything but one of the five capital letters, including empty, a space and a lower-case
    // letter, is reported as no pool, not no topic.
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
    if (expected == "no pool")
        QVERIFY(std::holds_alternative<NoSuchPool>(first));
    else if (expected == "no topic")
        QVERIFY(std::holds_alternative<NoSuchTopicInPool>(first));
    else
        QCOMPARE(std::get<QString>(first), expected);
}

void TestQuestionNumber::poolLetterOf()
{
    // The first character is returned as it stands, so a leading space becomes the pool letter and
    // an empty number gives an empty string.
    QCOMPARE(PoolLetterOf("G1A01"), QString("G"));
    QCOMPARE(PoolLetterOf(" G1A01"), QString(" "));
    QCOMPARE(PoolLetterOf(""), QString());
}

void TestQuestionNumber::offeredTopics()
{
    const QStringList topics = OfferedTopics();
    // Nine topics, those of digits 1 to 9: RF Safety is left out because only two pools have it.
    QCOMPARE(topics.size(), 9);
    QCOMPARE(topics.first(), QString("Commission's Rules"));
    QCOMPARE(topics.last(), QString("Antennas And Feed Lines"));
    QVERIFY(!topics.contains("RF Safety"));
}

QTEST_GUILESS_MAIN(TestQuestionNumber)
#include "tst_questionnumber.moc"
