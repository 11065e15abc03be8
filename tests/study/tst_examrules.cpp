// Exam rules as data: a pool's ExamRules rows name its elements, cut its numbers into groups and
// sections and set the marks; a pool without them follows the US rows.

#include "pool/optionaltables.h"
#include "study/exam.h"
#include "study/studyguide.h"
#include "study/studymodel.h"
#include "study/studyrules.h"

#include "studypool.h"

#include <QSet>
#include <QTest>

using namespace corvane;
using corvane::test::StudyPool;

namespace {

// "B-00S-00T-0QQ": `topics` topics of `perTopic` questions, ten topics a section.
void addBank(StudyPool &pool, const QString &letter, int topics, int perTopic)
{
    // Each topic index t gives section t/10+1 and topic t%10+1, each padded to three digits. For
    // example, letter "B", t = 12 and q = 2 give "B-002-003-002". So topics 0 to 9 share section
    // 001 and topic 10 opens section 002.
    for (int t = 0; t < topics; ++t) {
        for (int q = 1; q <= perTopic; ++q)
            pool.question(QStringLiteral("%1-%2-%3-%4")
                              .arg(letter)
                              .arg(t / 10 + 1, 3, 10, QLatin1Char('0'))
                              .arg(t % 10 + 1, 3, 10, QLatin1Char('0'))
                              .arg(q, 3, 10, QLatin1Char('0')));
    }
}

} // namespace

// Each pair of slots named X_data and X is a data-driven test, so the second slot runs once for
// each row its partner adds.
class TestExamRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rulesRead_data();
    void rulesRead();
    void marks_data();
    void marks();
    void bankPool();
    void examOfTopics();
    void drawCount();
    void shuffledChoices();
    void resultLine_data();
    void resultLine();
    void honoursReadiness_data();
    void honoursReadiness();
    void readinessLine_data();
    void readinessLine();
};

void TestExamRules::rulesRead_data()
{
    QTest::addColumn<bool>("ised"); // the pool holds ISED's rows, else none
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("section");
    // With no rows, the US cut applies: the group is the first three characters and the section
    // the first two. "T1A01" gives "T1A" and "T1". A letter with no rule is named "Pool N". A
    // number too short for a group gives an empty group but keeps its section.
    QTest::newRow("no rows: US") << false << "T" << "Technician" << "T1A01" << "T1A" << "T1";
    QTest::newRow("no rows: Extra") << false << "E" << "Amateur Extra" << "E9B12" << "E9B" << "E9";
    QTest::newRow("no rows: another letter") << false << "N" << "Pool N" << "N0A01" << "N0A" << "N0";
    QTest::newRow("no rows: too short") << false << "T" << "Technician" << "T1" << "" << "T1";
    // The ISED rows cut on dashes: the group is the first two fields and the section the first
    // field. The spaces around the Advanced number must be trimmed before cutting, or its group
    // would not match.
    QTest::newRow("ISED Basic") << true << "B" << "Basic Qualification" << "B-001-002-003" << "B-001-002" << "B-001";
    QTest::newRow("ISED Advanced") << true << "A" << "Advanced Qualification" << " A-007-001-010 " << "A-007-001"
                                   << "A-007";
}

void TestExamRules::rulesRead()
{
    QFETCH(bool, ised);
    QFETCH(QString, letter);
    QFETCH(QString, name);
    QFETCH(QString, number);
    QFETCH(QString, group);
    QFETCH(QString, section);
    StudyPool pool;
    // Only this branch writes rows. Otherwise ReadExamRules finds none, and ExamRules::of must
    // fall back to the US rules, which report "FCC".
    if (ised)
        WriteExamRules(pool.db(), ExamRules::ised().rows());
    const ExamRules rules = ExamRules::of(ReadExamRules(pool.db()));
    QCOMPARE(rules.rule(letter).name, name);
    QCOMPARE(rules.groupOf(number), group);
    QCOMPARE(rules.sectionOf(number), section);
    QCOMPARE(rules.administration(), ised ? QString("ISED") : QString("FCC"));
    // What was written reads back as it was.
    if (ised) {
        // The ISED rows come back in the order written, Basic then Advanced, and fields left unset
        // stay empty optionals rather than reading back as zero.
        const QList<ExamRuleRow> rows = ReadExamRules(pool.db());
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).honoursMark, std::optional<int>(80));
        QCOMPARE(rows.at(1).honoursMark, std::optional<int>());
        QCOMPARE(rows.at(1).minutes, std::optional<int>());
        QCOMPARE(rows.at(1).draw, QString("group"));
    }
}

void TestExamRules::marks_data()
{
    QTest::addColumn<bool>("ised");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("passMark");
    QTest::addColumn<int>("honoursMark");
    // Each US rule sets a pass mark of about 74% of the questions asked, rounded up. 35 gives 26,
    // 50 gives 37, and 10 gives 7.4 rounded to 8. A mark of 0 means the element has no honours
    // mark.
    QTest::newRow("Technician") << false << "T" << 35 << 26 << 0;
    QTest::newRow("Extra") << false << "E" << 50 << 37 << 0;
    QTest::newRow("Technician of fewer groups: 74%") << false << "T" << 10 << 8 << 0;
    // The ISED shares are 70% to pass and 80% for honours on Basic, and 70% with no honours on
    // Advanced. So Basic of 10 gives 7 and 8.
    QTest::newRow("Basic") << true << "B" << 100 << 70 << 80;
    QTest::newRow("Advanced") << true << "A" << 50 << 35 << 0;
    QTest::newRow("Basic of fewer topics: the shares") << true << "B" << 10 << 7 << 8;
}

void TestExamRules::marks()
{
    QFETCH(bool, ised);
    QFETCH(QString, letter);
    QFETCH(int, asked);
    QFETCH(int, passMark);
    QFETCH(int, honoursMark);
    const ExamRules &rules = ised ? ExamRules::ised() : ExamRules::us();
    QCOMPARE(rules.passMark(letter, asked), passMark);
    QCOMPARE(rules.honoursMark(letter, asked), honoursMark);
    // PassMark is only compared on the US rows, which it must agree with; it does not know the
    // ISED marks.
    if (!ised)
        QCOMPARE(PassMark(letter, asked), passMark); // the US rows are the old rule
}

void TestExamRules::bankPool()
{
    StudyPool pool;
    // A is added first, but the elements follow the rows' order, which puts B first. B's 23 topics
    // become 23 groups across sections B-001, B-002 and B-003.
    addBank(pool, "A", 12, 2);
    addBank(pool, "B", 23, 3);
    WriteExamRules(pool.db(), ExamRules::ised().rows());
    const PoolStructure structure = PoolStructure::read(pool.db());
    QCOMPARE(int(structure.elements().size()), 2);
    const StudyElement &basic = structure.elements().at(0); // in the rows' order
    QCOMPARE(basic.letter, QString("B"));
    QCOMPARE(basic.name, QString("Basic Qualification"));
    QCOMPARE(int(basic.groups.size()), 23);
    // 70% of 23 is 16.1, rounded up to 17. 80% is 18.4, rounded up to 19.
    QCOMPARE(basic.passMark, 17);    // 70% of 23, rounded up
    QCOMPARE(basic.honoursMark, 19); // 80%
    QCOMPARE(int(basic.subelements.size()), 3);
    QCOMPARE(basic.subelements.at(2).code, QString("B-003"));
    // basic.groups holds indices into structure.groups(), not the groups themselves.
    QCOMPARE(structure.groups().at(size_t(basic.groups.at(0))).code, QString("B-001-001"));
    QCOMPARE(structure.elements().at(1).name, QString("Advanced Qualification"));
}

void TestExamRules::examOfTopics()
{
    StudyPool pool;
    addBank(pool, "B", 100, 3);
    WriteExamRules(pool.db(), ExamRules::ised().rows());
    const StudyModel model = StudyModel::load(pool.db());
    // The random source always returns bound - 1, so each draw takes the last candidate. Element 0
    // is Basic because it comes first in the rows.
    const Exam exam = DrawExam(*PoolStore::open(pool.path()), model, 0, [](quint32 bound) { return bound - 1; });
    QCOMPARE(exam.name, QString("Basic Qualification"));
    QCOMPARE(exam.passMark, 70);
    QCOMPARE(exam.honoursMark, 80);
    QCOMPARE(int(exam.questions.size()), 100);
    QStringList topics;
    for (const ExamQuestion &question : exam.questions) {
        // Every topic has three questions, and the draw that always takes the last picks "-003"
        // from each of the 100 topics, so there is one question a topic.
        QVERIFY(question.number.endsWith("-003"));
        topics << question.number.left(9);
        // The subelement is the first five characters, the section field, for example "B-001".
        QCOMPARE(question.subelement, question.number.left(5));
    }
    topics.removeDuplicates();
    QCOMPARE(topics.size(), 100); // one of each topic
}

// A bank that gives the right answer first is shown in an order drawn for each exam; the answer
// follows its choice, the digest stays the bank's.
void TestExamRules::shuffledChoices()
{
    StudyPool pool;
    addBank(pool, "B", 100, 1);
    WriteExamRules(pool.db(), ExamRules::ised().rows());
    // The first ISED row, Basic, asks for shuffled choices.
    QVERIFY(ReadExamRules(pool.db()).first().shuffleChoices);
    const StudyModel model = StudyModel::load(pool.db());
    const std::shared_ptr<PoolStore> store = PoolStore::open(pool.path());
    QSet<QString> placesOfRight;
    QStringList firstOrders;
    for (int n = 0; n < 2; ++n) {
        const Exam exam = DrawExam(*store, model, 0, SystemRandom());
        QString order;
        for (const ExamQuestion &question : exam.questions) {
            // RightChoice turns the answer into a 1-based choice index. Whatever place the shuffle
            // gives it, that choice must still hold the bank's right text.
            const int right = RightChoice(question.answer);
            QCOMPARE(question.choices.at(right - 1), "A of " + question.number); // the bank's right one
            // The digest is computed from the bank's own fields, so shuffling the shown order does
            // not change it.
            QCOMPARE(question.digest, QuestionDigest(StudyPool::fields(question.number)));
            placesOfRight.insert(question.answer);
            order += question.answer;
        }
        firstOrders << order;
    }
    // Over 200 shuffled questions, the right choice is expected to land on all four places, and
    // the two exams' answer strings are expected to differ.
    QCOMPARE(placesOfRight.size(), 4);               // the right one lands on each of A-D
    QVERIFY(firstOrders.at(0) != firstOrders.at(1)); // and elsewhere in the next exam
}

void TestExamRules::drawCount()
{
    const std::vector<int> questions{10, 11, 12, 13, 14, 15};
    quint32 calls = 0;
    const std::vector<int> drawn = DrawCount(questions, 3, [&](quint32 bound) {
        ++calls;
        return bound - 1; // the last left each time
    });
    // There is one random call for each question drawn. Whatever the random source picks, the
    // result keeps the order of the input list.
    QCOMPARE(calls, 3u);
    QCOMPARE(drawn, (std::vector<int>{10, 11, 15})); // distinct, in the order given
    // Asking for more than there are returns all six, in order.
    QCOMPARE(DrawCount(questions, 9, [](quint32) { return 0u; }), questions);
}

void TestExamRules::resultLine_data()
{
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("honoursMark");
    QTest::addColumn<QString>("line");
    // Honours is reached at exactly the mark, so 80 of 80 qualifies while 79 only passes. With an
    // honours mark of 0, the line leaves out any honours clause.
    QTest::newRow("honours") << 80 << 80 << "You answered 80 of 100 correctly: passed with honours (70 needed, 80 for honours).";
    QTest::newRow("pass") << 79 << 80 << "You answered 79 of 100 correctly: passed (70 needed, 80 for honours).";
    QTest::newRow("not passed") << 69 << 80 << "You answered 69 of 100 correctly: not passed (70 needed, 80 for honours).";
    QTest::newRow("no honours mark") << 100 << 0 << "You answered 100 of 100 correctly: passed (70 needed).";
}

void TestExamRules::resultLine()
{
    QFETCH(int, right);
    QFETCH(int, honoursMark);
    QFETCH(QString, line);
    Exam exam;
    exam.letter = "B";
    exam.passMark = 70;
    exam.honoursMark = honoursMark;
    std::vector<int> chosen;
    // Each question's right answer is "1". The first `right` questions are answered 1 and the rest
    // 2, which scores exactly `right`. The padded index keeps every number distinct.
    for (int i = 0; i < 100; ++i) {
        exam.questions.push_back({QStringLiteral("B-001-%1-001").arg(i, 3, 10, QLatin1Char('0')), "q",
                                  {"a", "b", "c", "d"}, "1", "digest", "B-001", QString()});
        chosen.push_back(i < right ? 1 : 2);
    }
    const ExamResult result = ScoreExam(exam, chosen);
    // An honours mark of 0 never grants honours, even on a full score.
    QCOMPARE(result.honours, honoursMark > 0 && right >= honoursMark);
    QCOMPARE(ResultLine(result), line);
}

void TestExamRules::honoursReadiness_data()
{
    QTest::addColumn<int>("right"); // topics whose one question was answered right
    QTest::newRow("none known") << 0;
    QTest::newRow("most known") << 85;
    QTest::newRow("all known") << 100;
}

// The honours mark is a second mark on the distribution of the pass mark: never the likelier.
void TestExamRules::honoursReadiness()
{
    QFETCH(int, right);
    StudyPool pool;
    // Each topic has one question. Answering the first `right` Basic topics right at 10:00 and
    // loading the model at 12:00 gives a known share of the pool as known.
    addBank(pool, "B", 100, 1);
    addBank(pool, "A", 50, 1);
    WriteExamRules(pool.db(), ExamRules::ised().rows());
    for (int t = 0; t < right; ++t)
        pool.answer(QStringLiteral("B-%1-%2-001").arg(t / 10 + 1, 3, 10, QLatin1Char('0')).arg(t % 10 + 1, 3, 10, QLatin1Char('0')),
                    AnswerMode::Quiz, true, QStringLiteral("2026-12-01T10:00:00Z"));
    StudyModelOptions options;
    options.at = LogSeconds(QByteArrayView("2026-12-01T12:00:00Z"));
    options.history = false;
    const StudyModel model = StudyModel::load(pool.db(), {}, options);
    const ElementSummary basic = model.summary(model.elementIndex("B"));
    QCOMPARE(basic.honoursMark, 80);
    QVERIFY(basic.honoursProbability.has_value());
    // The honours probability is read from the same score distribution at a higher mark, so it can
    // never exceed the pass probability.
    QVERIFY(*basic.honoursProbability <= basic.probability);
    if (right == 100)
        QVERIFY(*basic.honoursProbability > 0.5);
    if (right == 0)
        QVERIFY(*basic.honoursProbability < 1e-6);
    QVERIFY2(SummaryLine(basic).contains(QStringLiteral("% with honours, 80 right)")), qPrintable(SummaryLine(basic)));
    // Elements without an honours mark (every US one) say nothing of it.
    const ElementSummary other = model.summary(model.elementIndex("A"));
    QCOMPARE(other.honoursMark, 0);
    QVERIFY(!other.honoursProbability);
    QVERIFY(!SummaryLine(other).contains(QStringLiteral("honours")));
}

void TestExamRules::readinessLine_data()
{
    QTest::addColumn<bool>("dated");
    QTest::addColumn<bool>("honours");
    QTest::addColumn<QString>("line");
    // Text with an exam date reports the chance at the pace and the chance if the student stopped
    // today. Each of these gets an honours share only when an honours mark is set.
    QTest::newRow("at pace, honours")
        << true << true
        << QString::fromUtf8("Basic Qualification, exam on 2027-02-01: 64% likely to pass (21% with honours) at 40 a day "
                             "\u00b7 if you stopped today: 50% (10% with honours) \u00b7 25 answered today");
    QTest::newRow("at pace, no honours mark")
        << true << false
        << QString::fromUtf8("Basic Qualification, exam on 2027-02-01: 64% likely to pass at 40 a day "
                             "\u00b7 if you stopped today: 50% \u00b7 25 answered today");
    // Text with no date reports the expected score: 74.2 is shown as "about 74" of the exam size,
    // followed by today's chance.
    QTest::newRow("no date, honours")
        << false << true
        << QString::fromUtf8("Basic Qualification: about 74 of 100 right today, 70 needed \u00b7 50% likely to pass "
                             "today (10% with honours) \u00b7 25 answered today");
}

void TestExamRules::readinessLine()
{
    QFETCH(bool, dated);
    QFETCH(bool, honours);
    QFETCH(QString, line);
    ElementReadiness readiness;
    readiness.letter = "B";
    readiness.name = "Basic Qualification";
    readiness.probability = 0.5;
    readiness.percent = 50;
    readiness.expectedScore = 74.2;
    readiness.examSize = 100;
    readiness.passMark = 70;
    if (honours) {
        readiness.honoursMark = 80;
        readiness.honoursProbability = 0.1;
    }
    if (dated) {
        readiness.examDate = QDate(2027, 2, 1);
        readiness.chanceAtPace = 0.64;
        readiness.pace = 40;
        if (honours)
            readiness.honoursAtPace = 0.21;
    }
    // 25 is the count of answers today that ends each line.
    QCOMPARE(ReadinessLine(readiness, 25), line);
}

QTEST_GUILESS_MAIN(TestExamRules)
#include "tst_examrules.moc"
