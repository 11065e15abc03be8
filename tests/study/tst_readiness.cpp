// Readiness: the exact pass probability, the whole percent shown, the pass marks, what counts as
// known, and the report that the tool prints and the progress window shows.

#include "core/runtimeerror.h"
#include "study/choice.h"
#include "study/readiness.h"
#include "support/logtime.h"
#include "study/studymodel.h"
#include "study/studyrules.h"
#include "study/studysession.h"

#include "studypool.h"

#include <QTest>

#include <ctime>

#include <sqlite3.h>

using namespace corvane;
using corvane::test::StudyPool;

namespace {

// "NUMBER MODE RIGHT TIME [changed]": a log row; "changed" gives the digest of the question
// before its answer was corrected.
// Writes rows "NUMBER MODE RIGHT TIME [changed]" to the pool's log.
void writeRows(StudyPool &pool, const QStringList &lines)
{
    for (const QString &line : lines) {
        const QStringList words = line.split(QLatin1Char(' '));
        const bool changed = words.size() > 4 && words.at(4) == QLatin1String("changed");
        pool.answer(words.at(0), ModeOf(words.at(1).toLatin1()).value(), words.at(2) == QLatin1String("1"), words.at(3),
                    changed ? QStringLiteral("2") : QStringLiteral("1"));
    }
}

// The model as of `at`, with the memory's default parameters (no fit): percents follow from the
// formulas by hand.
StudyModel loadAt(SqliteDb &db, const QString &at)
{
    StudyModelOptions options;
    const QByteArray text = at.toLatin1();
    options.at = LogSeconds(text.constData(), static_cast<int>(text.size()));
    options.fit = false;
    return StudyModel::load(db, {}, options);
}

QStringList rightAnswers(const QStringList &numbers, const QString &mode = QStringLiteral("quiz"))
{
    QStringList lines;
    for (const QString &number : numbers)
        lines << number + QLatin1Char(' ') + mode + QStringLiteral(" 1 2026-12-01T10:00:00Z");
    return lines;
}

} // namespace

class TestReadiness : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void passProbability_data();
    void passProbability();
    void worthOfTrials_data();
    void worthOfTrials();
    void pickInTurn_data();
    void pickInTurn();
    void percent_data();
    void percent();
    void passMark_data();
    void passMark();
    void elementOrderAndNames();
    void readiness_data();
    void readiness();
    void report();
    void nextToLearn_data();
    void nextToLearn();
    void historyByLocalDay();
    void answerUpdatesGroupCounts();
    void keptAnswersAreStoredLater();
    void keptAnswersGoFirst();
};

void TestReadiness::initTestCase()
{
    // Calendar days are local: the history test counts them in UTC.
    qputenv("TZ", "UTC");
    tzset();
}

void TestReadiness::passProbability_data()
{
    QTest::addColumn<QList<double>>("chances");
    QTest::addColumn<int>("passMark");
    QTest::addColumn<double>("expected");
    QTest::newRow("one coin") << QList<double>{0.5} << 1 << 0.5;
    QTest::newRow("two coins, one needed") << QList<double>{0.5, 0.5} << 1 << 0.75;
    QTest::newRow("two coins, both needed") << QList<double>{0.5, 0.5} << 2 << 0.25;
    QTest::newRow("mixed, two of three") << QList<double>{0.5, 0.5, 0.25} << 2 << 0.375;
    QTest::newRow("certain ones suffice") << QList<double>{1, 1, 0} << 2 << 1.0;
    QTest::newRow("more needed than trials") << QList<double>{1, 1} << 3 << 0.0;
    QTest::newRow("nothing needed") << QList<double>{0, 0} << 0 << 1.0;
}

void TestReadiness::passProbability()
{
    QFETCH(QList<double>, chances);
    QFETCH(int, passMark);
    QFETCH(double, expected);
    QCOMPARE(PassProbability(std::vector<double>(chances.begin(), chances.end()), passMark), expected);
}

void TestReadiness::worthOfTrials_data()
{
    // The worth of a trial is how much the pass chance rises from its failing to its succeeding.
    QTest::addColumn<QList<double>>("chances");
    QTest::addColumn<int>("passMark");
    QTest::newRow("one needed of one") << QList<double>{0.3} << 1;
    QTest::newRow("mixed, two of three") << QList<double>{0.5, 0.9, 0.25} << 2;
    QTest::newRow("all needed") << QList<double>{0.5, 0.6, 0.7, 0.8} << 4;
    QTest::newRow("certain and hopeless trials") << QList<double>{1, 0, 0.4, 0.6, 0.5} << 3;
    QTest::newRow("more needed than trials: worth nothing") << QList<double>{0.5, 0.5} << 3;
}

void TestReadiness::worthOfTrials()
{
    QFETCH(QList<double>, chances);
    QFETCH(int, passMark);
    const std::vector<double> all(chances.begin(), chances.end());
    const std::vector<double> worth = WorthOfTrials(all, passMark);
    QCOMPARE(worth.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        std::vector<double> sure = all, lost = all;
        sure[i] = 1;
        lost[i] = 0;
        const double expected = passMark > int(all.size()) ? 0.0
                                                           : PassProbability(sure, passMark) - PassProbability(lost, passMark);
        QVERIFY2(std::abs(worth[i] - expected) < 1e-12, qPrintable(QStringLiteral("trial %1: %2 against %3")
                                                                       .arg(i).arg(worth[i]).arg(expected)));
    }
}

void TestReadiness::pickInTurn_data()
{
    // Five candidates, highest gain first; the answers of a day go to them in this order.
    QTest::addColumn<bool>("leastFirst");
    QTest::addColumn<int>("ration");
    QTest::addColumn<QList<int>>("order");
    QTest::addColumn<int>("chosen");
    QTest::newRow("the best first") << false << 0 << QList<int>{0, 1, 2, 3, 4} << 0;
    QTest::newRow("every one seen: the least valuable first") << true << 0 << QList<int>{4, 3, 2, 1, 0} << 4;
    QTest::newRow("three answers left: the best three, the most valuable last")
        << false << 3 << QList<int>{2, 1, 0, 3, 4} << 2;
    QTest::newRow("a ration beyond the candidates") << false << 9 << QList<int>{4, 3, 2, 1, 0} << 4;
}

void TestReadiness::pickInTurn()
{
    QFETCH(bool, leastFirst);
    QFETCH(int, ration);
    QFETCH(QList<int>, order);
    QFETCH(int, chosen);
    Candidates candidates;
    for (int q = 0; q < 5; ++q)
        candidates.gains.emplace_back(1.0 - 0.1 * q, q);
    candidates.leastFirst = leastFirst;
    candidates.ration = size_t(ration);
    QList<int> picked;
    for (size_t i = 0; i < 5; ++i)
        picked << candidates.gains[PickInTurn(candidates, i)].second;
    QCOMPARE(picked, order);
    QCOMPARE(Choose(candidates), std::optional<int>(chosen));
}

void TestReadiness::percent_data()
{
    QTest::addColumn<double>("probability");
    QTest::addColumn<int>("percent");
    QTest::newRow("0.57 is 57, not 56") << 0.57 << 57;
    QTest::newRow("0.29 is 29, not 28") << 0.29 << 29;
    QTest::newRow("rounded down") << 0.999 << 99;
    QTest::newRow("certain") << 1.0 << 100;
    QTest::newRow("within the tolerance of certain") << 1.0 - 1e-12 << 100;
    QTest::newRow("hopeless") << 0.0 << 0;
}

void TestReadiness::percent()
{
    QFETCH(double, probability);
    QFETCH(int, percent);
    QCOMPARE(ReadinessPercent(probability), percent);
}

void TestReadiness::passMark_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<int>("groups");
    QTest::addColumn<int>("passMark");
    QTest::newRow("Technician") << "T" << 35 << 26;
    QTest::newRow("General") << "G" << 35 << 26;
    QTest::newRow("Amateur Extra") << "E" << 50 << 37;
    QTest::newRow("Technician with other groups") << "T" << 34 << 26; // ceil(25.16)
    QTest::newRow("Extra with other groups") << "E" << 49 << 37;      // ceil(36.26)
    QTest::newRow("Pool A of 20 groups") << "A" << 20 << 15;          // ceil(14.8)
    QTest::newRow("Pool N of 10 groups") << "N" << 10 << 8;           // ceil(7.4)
    QTest::newRow("exactly 74 of 100") << "N" << 100 << 74;
    QTest::newRow("one group") << "N" << 1 << 1;
    QTest::newRow("two groups") << "N" << 2 << 2;
}

void TestReadiness::passMark()
{
    QFETCH(QString, letter);
    QFETCH(int, groups);
    QFETCH(int, passMark);
    QCOMPARE(PassMark(letter, groups), passMark);
}

void TestReadiness::elementOrderAndNames()
{
    QStringList letters{"A", "E", "N", "G", "T", "B"};
    std::sort(letters.begin(), letters.end(), ElementBefore);
    QCOMPARE(letters, QStringList({"T", "G", "E", "A", "B", "N"}));
    QStringList names;
    for (const QString &letter : letters)
        names << ElementName(letter);
    QCOMPARE(names, QStringList({"Technician", "General", "Amateur Extra", "Pool A", "Pool B", "Pool N"}));
}

void TestReadiness::readiness_data()
{
    // Readiness at 11:00 of the day the answers were given, with the memory's default parameters:
    // a question answered an hour before is answered right with a chance of about 0.998 (0.98
    // after a wrong first answer, for its right answer was shown), one never answered with g =
    // 0.25. A question is known when its latest quiz, exam or learn answer is right.
    QTest::addColumn<QString>("letter");
    QTest::addColumn<int>("groups");
    QTest::addColumn<int>("perGroup");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("known");

    const QStringList technician = StudyPool::numbers("T", 35, 2);
    QTest::newRow("all known an hour ago: nine misses to spare")
        << "T" << 35 << 2 << rightAnswers(technician) << 100 << 70;
    QTest::newRow("nothing answered: 26 of 35 at 0.25") << "T" << 35 << 2 << QStringList() << 0 << 0;
    QTest::newRow("26 of 35 groups fully known")
        << "T" << 35 << 2 << rightAnswers(technician.mid(0, 52)) << 99 << 52;
    QTest::newRow("25 of 35 groups fully known: the 26th from luck in the other ten")
        << "T" << 35 << 2 << rightAnswers(technician.mid(0, 50)) << 93 << 50;
    QTest::newRow("exam answers count") << "T" << 35 << 2 << rightAnswers(technician, "exam") << 100 << 70;
    QTest::newRow("learn answers count") << "T" << 35 << 2 << rightAnswers(technician, "learn") << 100 << 70;

    // One group of two, pass mark = groups = 1.
    const QString at10 = QStringLiteral(" 2026-12-01T10:00:00Z");
    const QString at11 = QStringLiteral(" 2026-12-01T11:00:00Z");
    QTest::newRow("one group, one question answered: (0.998 + 0.25) / 2")
        << "N" << 1 << 2 << QStringList{"N0A01 quiz 1" + at10} << 62 << 1;
    QTest::newRow("two groups, one answered and one half answered")
        << "N" << 2 << 2 << QStringList{"N0A01 quiz 1" + at10, "N0A02 exam 1" + at10, "N0B02 quiz 1" + at10}
        << 62 << 3;
    // Groups at 0.998, 0.624, 0.624 and 0.436: three of four needed.
    QTest::newRow("Poisson-binomial over four groups")
        << "N" << 4 << 4
        << QStringList{"N0A01 quiz 1" + at10, "N0A02 quiz 1" + at10, "N0A03 quiz 1" + at10,
                       "N0A04 quiz 1" + at10, "N0B01 quiz 1" + at10, "N0B02 quiz 1" + at10,
                       "N0C03 quiz 1" + at10, "N0C04 quiz 1" + at10, "N0D01 quiz 1" + at10}
        << 59 << 9;
    QTest::newRow("changed digest: answered before the question was corrected, never seen since")
        << "N" << 1 << 2 << QStringList{"N0A01 quiz 1" + at10 + " changed"} << 25 << 0;
    QTest::newRow("drill and retry answers never count")
        << "N" << 1 << 2 << QStringList{"N0A01 drill 1" + at10, "N0A02 retry 1" + at10} << 25 << 0;
    // Just answered, a question's right answer is fresh whatever the verdict: its chance is 1.
    QTest::newRow("a later wrong answer: not known, but just shown")
        << "N" << 1 << 2 << QStringList{"N0A01 quiz 1" + at10, "N0A01 quiz 0" + at11} << 62 << 0;
    QTest::newRow("a later wrong drill answer changes nothing")
        << "N" << 1 << 2 << QStringList{"N0A01 quiz 1" + at10, "N0A01 drill 0" + at11} << 62 << 1;
    QTest::newRow("latest by time, not by the order written")
        << "N" << 1 << 2 << QStringList{"N0A01 quiz 0" + at11, "N0A01 quiz 1" + at10} << 62 << 0;
    QTest::newRow("within one second, the order written decides")
        << "N" << 1 << 2 << QStringList{"N0A01 quiz 0" + at10, "N0A01 exam 1" + at10} << 61 << 1;
    QTest::newRow("a step back in time, then the order written among equal times")
        << "N" << 1 << 2 << QStringList{"N0A01 quiz 0" + at11, "N0A01 quiz 1" + at10, "N0A01 exam 1" + at11}
        << 62 << 1;
    QTest::newRow("a right answer to the corrected question after a stale one")
        << "N" << 1 << 2 << QStringList{"N0A01 quiz 1" + at10 + " changed", "N0A01 quiz 1" + at11} << 62 << 1;
    QTest::newRow("answers to questions no longer in the pool")
        << "N" << 1 << 2 << QStringList{"N0Z01 quiz 1" + at10} << 25 << 0;
    QTest::newRow("an answer later than now is left out")
        << "N" << 1 << 2 << QStringList{"N0A01 quiz 1" + at10, "N0A01 quiz 0 2026-12-01T11:00:01Z"} << 62 << 1;
    QTest::newRow("an answer with a malformed time is left out")
        << "N" << 1 << 2 << QStringList{"N0A01 quiz 1" + at10, "N0A01 quiz 0 2026-02-30T10:00:00Z"} << 62 << 1;
}

void TestReadiness::readiness()
{
    QFETCH(QString, letter);
    QFETCH(int, groups);
    QFETCH(int, perGroup);
    QFETCH(QStringList, log);
    QFETCH(int, percent);
    QFETCH(int, known);
    StudyPool pool;
    pool.element(letter, groups, perGroup);
    writeRows(pool, log);
    const StudyModel model = loadAt(pool.db(), QStringLiteral("2026-12-01T11:00:00Z"));
    QCOMPARE(int(model.elements().size()), 1);
    const ElementSummary summary = model.summary(0);
    QCOMPARE(summary.percent, percent);
    QCOMPARE(summary.known, known);
    QCOMPARE(summary.questions, groups * perGroup);
    QCOMPARE(summary.groups, groups);
}

void TestReadiness::report()
{
    StudyPool pool;
    pool.question("A1A01").question("G1A01").question("G1A02");
    pool.question("T1A01").question("T1A02").question("T1B01").question("T2A01");
    pool.question("T3A01"); // not in the Syllabus: in no exam
    pool.syllabus("T1", "Commission's Rules").syllabus("T1A", "Licences").syllabus("T1B", "Call signs");
    pool.syllabus("T2", "Operating Procedures").syllabus("T2A", "Repeaters");
    pool.syllabus("T9", "Unused").syllabus("T9Z", "A group without questions");
    pool.answer("T1A01", AnswerMode::Quiz, true).answer("T3A01", AnswerMode::Quiz, true);
    pool.answer("G1A01", AnswerMode::Exam, true).answer("G1A02", AnswerMode::Quiz, true);
    // An hour after the answers: T1A at (0.998 + 0.25) / 2, T1B and T2A at 0.25, all three needed.
    const StudyModel model = loadAt(pool.db(), QStringLiteral("2026-12-01T11:00:00Z"));
    const QStringList expected{
        "Technician (T): 3% likely to pass today; 1 of 4 questions known; 3 of 3 needed",
        "  T1 Commission's Rules: 1 of 3 known",
        "  T2 Operating Procedures: 0 of 1 known",
        "General (G): 99% likely to pass today; 2 of 2 questions known; 1 of 1 needed",
        "  G1 Commission's Rules: 2 of 2 known",
        "Pool A (A): 25% likely to pass today; 0 of 1 questions known; 1 of 1 needed",
        "  A1 Commission's Rules: 0 of 1 known",
    };
    QCOMPARE(ProgressReport(model), expected);
}

void TestReadiness::nextToLearn_data()
{
    // The engine's choice for the element of the current question, a day after the answers: T
    // has the groups T1A (three questions) and T1B (two), both needed; G one question.
    QTest::addColumn<QStringList>("known");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("next");
    QTest::newRow("nothing answered: the smaller group first") << QStringList{} << "T1A01" << "T1B01";
    QTest::newRow("never the current question") << QStringList{} << "T1B01" << "T1B02";
    QTest::newRow("the group still at the guess") << QStringList{"T1B01", "T1B02"} << "T1A01" << "T1A02";
    QTest::newRow("all known: a review still, never the current")
        << QStringList{"T1A01", "T1A02", "T1A03", "T1B01", "T1B02"} << "T1B01" << "T1B02";
    QTest::newRow("the only question of its element") << QStringList{} << "G1A01" << "G1A01";
}

void TestReadiness::nextToLearn()
{
    QFETCH(QStringList, known);
    QFETCH(QString, current);
    QFETCH(QString, next);
    StudyPool pool;
    pool.question("T1A01").question("T1A02").question("T1A03").question("G1A01").question("T1B01").question("T1B02");
    for (const QString &number : known)
        pool.answer(number, AnswerMode::Quiz, true);
    const StudyModel model = loadAt(pool.db(), QStringLiteral("2026-12-02T10:00:00Z"));
    const std::optional<int> found = model.nextToLearn(current);
    QCOMPARE(found ? model.questions().at(size_t(*found)).number : QString(), next);
}

void TestReadiness::historyByLocalDay()
{
    StudyPool pool;
    pool.element("N", 1, 2);
    pool.answer("N0A01", AnswerMode::Quiz, true, "2026-12-01T08:00:00Z");
    pool.answer("N0A02", AnswerMode::Quiz, false, "2026-12-01T09:00:00Z");
    pool.answer("N0A02", AnswerMode::Quiz, true, "2026-12-03T23:59:59Z");
    pool.answer("N0A01", AnswerMode::Drill, false, "2026-12-05T00:00:00Z"); // a day with answers
    StudyModel model = loadAt(pool.db(), QStringLiteral("2026-12-05T12:00:00Z"));
    QList<QPair<QDate, int>> points;
    for (const HistoryPoint &point : model.history())
        points << qMakePair(point.day, point.percents.at(0));
    // Each point is the chance of passing at the end of its day (today: now) with the memory's
    // default parameters: the mean chance of the group's two questions, worked out from the
    // formulas (the growth after N0A02's right answer weighed over its spread).
    const QList<QPair<QDate, int>> expected{{QDate(2026, 12, 1), 91}, {QDate(2026, 12, 3), 95},
                                            {QDate(2026, 12, 5), 91}};
    QCOMPARE(points, expected);

    // A new answer moves the point of its day: wrong, but its right answer was shown two hours ago.
    model.apply({"N0A02", At("2026-12-05T10:00:00Z"), AnswerMode::Quiz, false,
                 QuestionDigest(StudyPool::fields("N0A02"))});
    QCOMPARE(int(model.history().size()), 3);
    QCOMPARE(model.history().back().percents.at(0), 93);
}

void TestReadiness::answerUpdatesGroupCounts()
{
    StudyPool pool;
    pool.element("T", 35, 2);
    writeRows(pool, rightAnswers(StudyPool::numbers("T", 35, 2).mid(0, 51)));
    const QString now = QStringLiteral("2026-12-02T11:00:00Z");
    StudyModel model = loadAt(pool.db(), now);
    QCOMPARE(model.summary(0).known, 51);
    const QString digest = QuestionDigest(StudyPool::fields("T2F02"));
    const QList<ProgressRow> answers{{"T2F02", At("2026-12-02T10:00:00Z"), AnswerMode::Drill, true, digest},
                                     {"T2F02", At("2026-12-02T10:00:01Z"), AnswerMode::Quiz, true, digest},
                                     {"T2F02", At("2026-12-02T10:00:02Z"), AnswerMode::Quiz, false, digest}};
    const QList<int> known{51, 52, 51};
    for (qsizetype i = 0; i < answers.size(); ++i) {
        pool.rows({answers.at(i)});
        model.apply(answers.at(i));
        QCOMPARE(model.summary(0).known, known.at(i));
        if (i == 1)
            QCOMPARE(model.states().knownIn(model.questions().at(51).group), 2);
        // What the log says after each answer is what the model says.
        const StudyModel read = loadAt(pool.db(), now);
        QCOMPARE(read.summary(0).known, model.summary(0).known);
        QCOMPARE(read.summary(0).probability, model.summary(0).probability);
    }
}

void TestReadiness::keptAnswersAreStoredLater()
{
    StudyPool pool;
    pool.element("N", 1, 2);
    auto store = PoolStore::open(pool.path());
    StudySession session(store);
    QCOMPARE(session.model().summary(0).percent, 25); // two questions at g
    QCOMPARE(session.model().summary(0).known, 0);
    const int first = session.model().questionOf("N0A01").value();
    const int second = session.model().questionOf("N0A02").value();
    // Another program holds the pool: the answers cannot be stored, and the student hears it once.
    SqliteDb other(pool.path(), SqliteDb::Mode::ReadWrite);
    other.exec("BEGIN EXCLUSIVE");
    store->db().setBusyTimeout(10);
    const LearnAnswer answer = session.recordLearn(first, 1);
    QVERIFY(answer.right && answer.message);
    QVERIFY2(answer.message->startsWith("Your answers cannot be saved in the pool right now: another program holds "
                                        "the file locked"),
             qPrintable(*answer.message));
    QVERIFY(!session.recordLearn(second, 2).message);
    QCOMPARE(int(session.kept().size()), 2);
    // Kept answers count, also when the model is read afresh.
    QCOMPARE(session.model().summary(0).known, 1);
    QVERIFY_THROWS_EXCEPTION(RuntimeError, session.retryKept());
    other.exec("ROLLBACK");
    QCOMPARE(session.reloadModel().summary(0).known, 1);
    // Once the pool takes them again they are stored in the order answered, before the next.
    session.retryKept();
    QVERIFY(session.kept().empty());
    QVERIFY(!session.recordLearn(second, 1).message);
    QStringList stored;
    for (const ProgressRow &row : ProgressLog::read(pool.db()))
        stored << row.number + (row.correct ? " right" : " wrong");
    QCOMPARE(stored, QStringList({"N0A01 right", "N0A02 wrong", "N0A02 right"}));
    QCOMPARE(session.model().summary(0).known, 2);
}

void TestReadiness::keptAnswersGoFirst()
{
    // A kept answer is written with the next one, in one transaction and in order.
    StudyPool pool;
    pool.element("N", 1, 2);
    auto store = PoolStore::open(pool.path());
    StudySession session(store);
    const std::vector<ProgressRow> kept{session.rowOf(session.model().questionOf("N0A02").value(), AnswerMode::Learn, false)};
    session.keep(kept);
    session.record({session.rowOf(session.model().questionOf("N0A01").value(), AnswerMode::Quiz, true)});
    const std::vector<ProgressRow> rows = ProgressLog::read(pool.db());
    QCOMPARE(int(rows.size()), 2);
    QCOMPARE(rows[0].number, QString("N0A02"));
    QCOMPARE(rows[1].mode, AnswerMode::Quiz);
    QVERIFY(session.kept().empty());
}

QTEST_GUILESS_MAIN(TestReadiness)
#include "tst_readiness.moc"
