// The practice exam as plain functions: one question drawn from each group, the score, the
// result line and the rows it leaves in the progress log.

#include "study/exam.h"
#include "study/studymodel.h"

#include "studypool.h"

#include <QTest>

using namespace corvane;
using corvane::test::StudyPool;

// Data-driven QtTest cases for drawing questions, drawing from a pool and scoring; each _data slot
// feeds rows to the slot of the same name.
class TestExam : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void drawOnePerGroup_data();
    void drawOnePerGroup();
    void drawFromPool();
    void score_data();
    void score();
};

void TestExam::drawOnePerGroup_data()
{
    QTest::addColumn<quint32>("pick"); // what the random source returns, within its bound
    QTest::addColumn<QList<int>>("drawn");
    // The groups are {0,1,2}, {3}, {} and {4,5,6,7}, and a pick of 0 takes the head of each
    // nonempty group.
    QTest::newRow("first of each") << 0u << QList<int>{0, 3, 4};
    // A pick of 1 is clamped to bound - 1, so the one-element group still yields 3 while the
    // others yield their second entries, 1 and 5.
    QTest::newRow("second where there is one") << 1u << QList<int>{1, 3, 5};
    // A pick of 99 clamps to each group's last index, giving 2, 3 and 7.
    QTest::newRow("last of each") << 99u << QList<int>{2, 3, 7};
}

void TestExam::drawOnePerGroup()
{
    QFETCH(quint32, pick);
    QFETCH(QList<int>, drawn);
    QList<quint32> bounds;
    // The lambda records every bound it is asked for and clamps pick into [0, bound), so one pick
    // value stays valid for groups of any size.
    const std::vector<int> result = DrawOnePerGroup({{0, 1, 2}, {3}, {}, {4, 5, 6, 7}}, [&](quint32 bound) {
        bounds << bound;
        return std::min(pick, bound - 1);
    });
    QCOMPARE(QList<int>(result.begin(), result.end()), drawn);
    QCOMPARE(bounds, QList<quint32>({3, 1, 4})); // uniform over each group; an empty one is skipped
}

void TestExam::drawFromPool()
{
    StudyPool pool;
    pool.element("T", 35, 3);
    pool.record({"T0B02", "Which?", "one", "two", "three", "four", "3"});
    pool.syllabus("T0", "Rules");
    for (int g = 0; g < 35; ++g)
        pool.syllabus(StudyPool::groupCode("T", g), QStringLiteral("group"));
    const StudyModel model = StudyModel::load(pool.db());
    // The source always returns bound - 1, so the last question of each group is drawn.
    const Exam exam = DrawExam(*PoolStore::open(pool.path()), model, 0, [](quint32 bound) { return bound - 1; });
    QCOMPARE(exam.letter, QString("T"));
    QCOMPARE(exam.passMark, 26);
    QCOMPARE(int(exam.questions.size()), 35);
    // Under the last-index draw, the first group T0A yields its third question.
    QCOMPARE(exam.questions.at(0).number, QString("T0A03"));
    const ExamQuestion &repeated = exam.questions.at(1); // the last of T0B is the added record
    QCOMPARE(repeated.number, QString("T0B02"));
    QCOMPARE(repeated.question, QString("Which?"));
    QCOMPARE(repeated.choices, QStringList({"one", "two", "three", "four"}));
    QCOMPARE(repeated.answer, QString("3"));
    // The digest is checked against QuestionDigest over the same seven fields as the added record,
    // from number through answer.
    QCOMPARE(repeated.digest, QuestionDigest({"T0B02", "Which?", "one", "two", "three", "four", "3"}));
    QCOMPARE(exam.titles.at("T0"), QString("Rules"));
    QCOMPARE(exam.titles.at("T1"), QString("Commission's Rules")); // no Syllabus row: the topic
}

void TestExam::score_data()
{
    QTest::addColumn<QList<int>>("chosen");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("parts"); // subelement right/asked
    QTest::addColumn<QList<int>>("missed");
    QTest::addColumn<int>("rows");
    // Answers of the five questions: 1, 2, 3, 4 and "02" (B); the pass mark is 4.
    QTest::newRow("all right") << QList<int>{1, 2, 3, 4, 2} << "You answered 5 of 5 correctly: passed (4 needed)."
                               << QStringList{"N1 3/3", "N2 2/2"} << QList<int>{} << 5;
    // Choosing 1 for question 3, whose answer is 4, costs N2 one of its two questions, and 4 right
    // still meets the pass mark of 4.
    QTest::newRow("just passed") << QList<int>{1, 2, 3, 1, 2} << "You answered 4 of 5 correctly: passed (4 needed)."
                                 << QStringList{"N1 3/3", "N2 1/2"} << QList<int>{3} << 5;
    // A choice of 0 counts against the score and appears in missed, but it writes no log row, so
    // five questions less two unanswered leave 3 rows.
    QTest::newRow("unanswered counts as wrong, and leaves no row")
        << QList<int>{1, 0, 3, 0, 2} << "You answered 3 of 5 correctly: not passed (4 needed)."
        << QStringList{"N1 2/3", "N2 1/2"} << QList<int>{1, 3} << 3;
}

void TestExam::score()
{
    QFETCH(QList<int>, chosen);
    QFETCH(QString, line);
    QFETCH(QStringList, parts);
    QFETCH(QList<int>, missed);
    QFETCH(int, rows);
    Exam exam;
    exam.letter = "N";
    exam.passMark = 4;
    // The last answer "02" is matched by choice 2, so answers are compared as numbers, not as
    // strings.
    const QStringList answers{"1", "2", "3", "4", "02"};
    const QStringList numbers{"N1A01", "N1B01", "N1C01", "N2A01", "N2B01"};
    for (int i = 0; i < 5; ++i)
        exam.questions.push_back({numbers.at(i), "q", {"a", "b", "c", "d"}, answers.at(i), "digest" + QString::number(i), numbers.at(i).left(2), QString()});
    const std::vector<int> choices(chosen.begin(), chosen.end());
    const ExamResult result = ScoreExam(exam, choices);
    QCOMPARE(ResultLine(result), line);
    QStringList shownParts;
    for (const ExamResult::Part &part : result.parts)
        shownParts << QStringLiteral("%1 %2/%3").arg(part.subelement).arg(part.right).arg(part.asked);
    QCOMPARE(shownParts, parts);
    QList<int> missedQuestions;
    for (const ExamResult::Miss &miss : result.missed) {
        missedQuestions << miss.question;
        QCOMPARE(miss.chosen, chosen.at(miss.question));
        // The right choice is the answer's number: question i has answer i + 1, except question 4,
        // whose "02" is 2.
        QCOMPARE(miss.right, miss.question == 4 ? 2 : miss.question + 1);
    }
    QCOMPARE(missedQuestions, missed);

    // Every row is stamped with this one moment, which LogTimestamp must render back to the same
    // text below.
    const std::vector<ProgressRow> log = ExamRows(exam, choices, LogSeconds(QByteArrayView("2026-12-13T01:02:03Z")).value());
    QCOMPARE(int(log.size()), rows);
    for (const ProgressRow &row : log) {
        // Rows are matched to questions by number, so the check does not depend on the order in
        // which ExamRows emits them.
        const int i = int(numbers.indexOf(row.number));
        QCOMPARE(row.mode, AnswerMode::Exam);
        QCOMPARE(LogTimestamp(row.at), QString("2026-12-13T01:02:03Z"));
        QCOMPARE(row.correct, !missed.contains(i));
        QCOMPARE(row.digest, "digest" + QString::number(i));
    }
}

// QTEST_GUILESS_MAIN runs the slots without creating a GUI application object.
QTEST_GUILESS_MAIN(TestExam)
#include "tst_exam.moc"
