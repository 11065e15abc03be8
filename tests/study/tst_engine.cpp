// The study engine: the next question on small pools where the right choice is known, readiness
// on the exam date, the exam dates in the pool, learn answers, answers today, rows later than now,
// the history's points and the forecast at the student's pace.

#include "pool/optionaltables.h"
#include "study/engine.h"
#include "study/studyguide.h"
#include "study/studymodel.h"
#include "study/studysession.h"
#include "study/timeline.h"

#include "studypool.h"

#include <QMap>
#include <QSet>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <ctime>

using namespace corvane;
using corvane::test::StudyPool;

namespace {

qint64 secondsOf(const QString &timestamp)
{
    const QByteArray text = timestamp.toLatin1();
    return LogSeconds(text.constData(), static_cast<int>(text.size())).value();
}

// The model at `at` with the memory's default parameters.
StudyModel loadAt(SqliteDb &db, const QString &at, bool history = false)
{
    StudyModelOptions options;
    options.at = secondsOf(at);
    options.fit = false;
    options.history = history;
    return StudyModel::load(db, {}, options);
}

// The test's clock: each test sets the time it reads.
qint64 testNow = 0;

StudyModelOptions onTestClock()
{
    StudyModelOptions options;
    options.clock = Clock([] { return testNow; });
    return options;
}

QString numberOf(const StudyModel &model, std::optional<int> question)
{
    return question ? model.questions().at(size_t(*question)).number : QString();
}

} // namespace

class TestEngine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void nextQuestion_data();
    void nextQuestion();
    void coverOrChoose_data();
    void coverOrChoose();
    void examDates();
    void examDay_data();
    void examDay();
    void learnAnswersAndToday();
    void rowsLaterThanNow();
    void historyThinned();
    void historyForTheExamDate();
    void forecast_data();
    void forecast();
    void forecastLine_data();
    void forecastLine();
    void groupsMix_data();
    void groupsMix();
    void chanceAtPace_data();
    void chanceAtPace();
    void expectedScore();
    void reasons_data();
    void reasons();
    void refitApart();
};

void TestEngine::initTestCase()
{
    // Local days are UTC days here.
    qputenv("TZ", "UTC");
    tzset();
}

void TestEngine::cleanup()
{
    testNow = 0;
}

void TestEngine::nextQuestion_data()
{
    // Element N, pass mark ceil(0.74 x groups); "answered" questions were answered right an hour
    // before now (2027-01-05 10:00), the exam is on 2027-01-20.
    QTest::addColumn<QStringList>("questions"); // NUMBER or NUMBER=ANSWER
    QTest::addColumn<QStringList>("answered");
    QTest::addColumn<QString>("avoid");
    QTest::addColumn<QString>("next");
    QTest::newRow("the smaller of two needed groups: an answer moves its chance more")
        << QStringList{"N0A01", "N0A02", "N0A03", "N0B01", "N0B02"} << QStringList{} << "" << "N0B01";
    QTest::newRow("three of four needed, two groups answered: the others decide")
        << QStringList{"N0A01", "N0B01", "N0C01", "N0C02", "N0D01", "N0D02"} << QStringList{"N0A01", "N0B01"} << ""
        << "N0C01";
    QTest::newRow("never a question whose answer field is not 1-4")
        << QStringList{"N0A01", "N0A02", "N0A03", "N0B01=", "N0B02=7"} << QStringList{} << "" << "N0A01";
    QTest::newRow("never the question just answered")
        << QStringList{"N0A01", "N0A02", "N0B01", "N0B02"} << QStringList{} << "N0A01" << "N0A02";
    QTest::newRow("unless it is the only one that can be asked")
        << QStringList{"N0A01", "N0A02=0"} << QStringList{"N0A01"} << "N0A01" << "N0A01";
    QTest::newRow("none can be asked") << QStringList{"N0A01=x"} << QStringList{} << "" << "";
}

void TestEngine::nextQuestion()
{
    QFETCH(QStringList, questions);
    QFETCH(QStringList, answered);
    QFETCH(QString, avoid);
    QFETCH(QString, next);
    StudyPool pool;
    for (const QString &question : questions)
        pool.question(question.section('=', 0, 0), question.contains('=') ? question.section('=', 1) : QString("1"));
    for (const QString &number : answered)
        pool.answer(number, AnswerMode::Learn, true, "2027-01-05T09:00:00Z");
    StudyModel model = loadAt(pool.db(), "2027-01-05T10:00:00Z");
    model.setExamDate(0, QDate(2027, 1, 20));
    const int avoided = avoid.isEmpty() ? -1 : model.questionOf(avoid).value();
    QCOMPARE(numberOf(model, model.nextQuestion(0, avoided)), next);
}

void TestEngine::coverOrChoose_data()
{
    // N0A01 alone in its group, answered wrong three weeks ago and mostly forgotten; N0B has six
    // questions never seen; both groups needed. Each day of the week before, the student gave ten
    // answers (or two).
    // When the answers left before the exam reach every unseen question, an unseen one comes
    // first, so that every group is covered, the least valuable first (all of N0B alike: pool
    // order); when they do not, the expected gain ranks the questions and the answers left go to
    // the best of them, the most valuable last.
    QTest::addColumn<QString>("examDate");
    QTest::addColumn<int>("yesterday");
    QTest::addColumn<QString>("next");
    QTest::newRow("a week ahead: time for all, cover") << "2027-01-12" << 10 << "N0B01";
    QTest::newRow("at noon today: one answer left, the best") << "2027-01-05" << 10 << "N0A01";
    // (Of equal gains, the first in pool order: never counting down through a group.)
    QTest::newRow("tomorrow at two a day: four answers left, the fourth best first") << "2027-01-06" << 2 << "N0B01";
}

void TestEngine::coverOrChoose()
{
    QFETCH(QString, examDate);
    QFETCH(int, yesterday);
    QFETCH(QString, next);
    StudyPool pool;
    pool.element("N", 2, 6);
    pool.db().exec("DELETE FROM pool WHERE GNumber GLOB 'N0A0[2-6]'");
    pool.answer("N0A01", AnswerMode::Quiz, false, "2026-12-15T09:00:00Z");
    for (int day = 29; day <= 35; ++day) {
        const QString date = QDate(2026, 12, 1).addDays(day - 1).toString(Qt::ISODate);
        for (int i = 0; i < yesterday; ++i)
            pool.answer("N0B01", AnswerMode::Drill, true, QStringLiteral("%1T09:%2:00Z").arg(date).arg(i, 2, 10, QLatin1Char('0')));
    }
    StudyModel model = loadAt(pool.db(), "2027-01-05T09:00:00Z");
    model.setExamDate(0, QDate::fromString(examDate, Qt::ISODate));
    QCOMPARE(numberOf(model, model.nextQuestion(0)), next);
}

void TestEngine::examDates()
{
    // Stored in the pool at once; readiness is for the date while it is ahead, else for now.
    testNow = secondsOf("2027-01-05T10:00:00Z");
    StudyPool pool;
    pool.element("T", 2, 2).element("G", 1, 1);
    pool.answer("T0A01", AnswerMode::Quiz, true, "2027-01-05T09:00:00Z");
    StudySession session(PoolStore::open(pool.path()), onTestClock());
    QVERIFY(!session.examDate("T").isValid());
    const ElementReadiness now = session.readiness(0);
    QCOMPARE(now.letter, QStringLiteral("T"));
    QVERIFY(!now.examDate.isValid());

    session.setExamDate("t", QDate(2027, 1, 18));
    QCOMPARE(session.examDate("T"), QDate(2027, 1, 18));
    QCOMPARE(ReadExamDates(pool.db()).size(), 1);
    QCOMPARE(ReadExamDates(pool.db()).first().element, QStringLiteral("T"));
    QCOMPARE(ReadExamDates(pool.db()).first().date, QStringLiteral("2027-01-18"));
    const ElementReadiness later = session.readiness(0);
    QCOMPARE(later.examDate, QDate(2027, 1, 18));
    // T0A01 fades by then.
    QVERIFY2(later.probability < now.probability, qPrintable(QStringLiteral("%1 %2").arg(later.probability).arg(now.probability)));
    QVERIFY(!session.readiness(1).examDate.isValid()); // G has none

    // Read afresh from the pool, as another program would.
    StudySession other(PoolStore::open(pool.path()), onTestClock());
    QCOMPARE(other.readiness(0).examDate, QDate(2027, 1, 18));
    QCOMPARE(other.readiness(0).percent, later.percent);

    // The exam's day to its end (local days are UTC days here), then an exam now.
    testNow = secondsOf("2027-01-18T23:59:59Z");
    QCOMPARE(StudySession(PoolStore::open(pool.path()), onTestClock()).readiness(0).examDate, QDate(2027, 1, 18));
    testNow = secondsOf("2027-01-19T00:00:00Z");
    QVERIFY(!StudySession(PoolStore::open(pool.path()), onTestClock()).readiness(0).examDate.isValid());

    session.setExamDate("T", QDate());
    QVERIFY(!session.examDate("T").isValid());
    QVERIFY(ReadExamDates(pool.db()).isEmpty());
}

void TestEngine::examDay_data()
{
    // An exam on 2027-01-18 counts through the student's local day of it, in every zone; the
    // engine, the timeline's days and the windows read the one rule.
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("now");
    QTest::addColumn<bool>("applies");
    const struct
    {
        const char *zone;
        const char *name;
    } zones[] = {{"UTC", "UTC"}, {"America/Los_Angeles", "Los Angeles"}, {"Pacific/Auckland", "Auckland"}};
    for (const auto &zone : zones) {
        // Local times, turned into UTC in the test.
        for (const auto &[local, applies] : std::initializer_list<std::pair<const char *, bool>>{
                 {"2027-01-17T23:00:00", true},
                 {"2027-01-18T00:00:00", true},
                 {"2027-01-18T04:00:00", true},
                 {"2027-01-18T12:00:00", true},
                 {"2027-01-18T23:59:59", true},
                 {"2027-01-19T00:00:00", false},
                 {"2027-01-19T09:00:00", false}}) {
            QTest::addRow("%s, %s", zone.name, local) << zone.zone << local << applies;
        }
    }
}

void TestEngine::examDay()
{
    QFETCH(QString, zone);
    QFETCH(QString, now);
    QFETCH(bool, applies);
    qputenv("TZ", zone.toLatin1());
    tzset();
    const auto back = qScopeGuard([] {
        qputenv("TZ", "UTC");
        tzset();
    });
    const QDateTime local = QDateTime::fromString(now, Qt::ISODate); // in the zone set
    QCOMPARE(local.timeSpec(), Qt::LocalTime);
    testNow = local.toSecsSinceEpoch();
    QCOMPARE(ExamDateApplies(QDate(2027, 1, 18), testNow), applies);
    LocalDays days;
    QCOMPARE(LocalDays::date(days.dayOf(testNow)) <= QDate(2027, 1, 18), applies);

    StudyPool pool;
    pool.element("T", 2, 2);
    pool.answer("T0A01", AnswerMode::Quiz, true, "2027-01-05T09:00:00Z");
    StudySession session(PoolStore::open(pool.path()), onTestClock());
    session.setExamDate("T", QDate(2027, 1, 18));
    QCOMPARE(session.readiness(0).examDate, applies ? QDate(2027, 1, 18) : QDate());
    QCOMPARE(session.model().examMoment(0, testNow).has_value(), applies);
}

void TestEngine::learnAnswersAndToday()
{
    testNow = secondsOf("2027-01-05T10:00:00Z");
    StudyPool pool;
    pool.question("T0A01", "3").question("T0A02", "1");
    pool.answer("T0A01", AnswerMode::Drill, true, "2027-01-04T23:59:59Z", "3"); // yesterday
    pool.answer("T0A01", AnswerMode::Retry, true, "2027-01-05T00:00:00Z", "3");
    pool.answer("T1Z01", AnswerMode::Quiz, true, "2027-01-05T08:00:00Z");     // no longer in the pool
    StudySession session(PoolStore::open(pool.path()), onTestClock());
    QCOMPARE(session.answeredToday(), 2);
    const int question = session.model().questionOf("T0A01").value();
    QCOMPARE(session.model().states().record(question).known, false);

    const LearnAnswer wrong = session.recordLearn(question, 2);
    QVERIFY(!wrong.right);
    QCOMPARE(wrong.rightChoice, 3);
    QVERIFY(!wrong.message);
    testNow = secondsOf("2027-01-05T10:00:05Z");
    const LearnAnswer right = session.recordLearn(question, 3);
    QVERIFY(right.right);
    QCOMPARE(session.answeredToday(), 4);
    QCOMPARE(session.model().states().record(question).known, true);

    const std::vector<ProgressRow> rows = ProgressLog::read(pool.db());
    QCOMPARE(int(rows.size()), 5);
    QCOMPARE(rows[3].number, QStringLiteral("T0A01"));
    QCOMPARE(LogTimestamp(rows[3].at), QStringLiteral("2027-01-05T10:00:00Z"));
    QVERIFY(rows[3].mode == AnswerMode::Learn);
    QVERIFY(!rows[3].correct);
    QCOMPARE(rows[3].digest, QuestionDigest(StudyPool::fields("T0A01", "3")));
    QVERIFY(rows[4].correct);

    // The next day starts from nothing.
    testNow = secondsOf("2027-01-06T00:00:00Z");
    QCOMPARE(StudySession(PoolStore::open(pool.path()), onTestClock()).answeredToday(), 0);
}

void TestEngine::rowsLaterThanNow()
{
    // The wall clock with a day's grace: a row an hour ahead counts, one two days ahead does not,
    // for knowledge, memory and the history alike; nor does a malformed time.
    testNow = secondsOf("2027-01-05T10:00:00Z");
    StudyPool pool;
    pool.element("N", 1, 3);
    pool.answer("N0A01", AnswerMode::Quiz, true, "2027-01-05T11:00:00Z");
    pool.answer("N0A02", AnswerMode::Quiz, true, "2027-01-07T10:00:00Z");
    pool.answer("N0A03", AnswerMode::Quiz, true, "2027-01-05T10:00:00");
    const StudyModel model = StudyModel::load(pool.db(), {}, onTestClock());
    const QuestionStates &states = model.states();
    QCOMPARE(states.record(0).known, true);
    QCOMPARE(states.memory(0).memory.reviews, 1);
    QCOMPARE(states.record(1).known, false);
    QCOMPARE(states.memory(1).memory.reviews, 0);
    QCOMPARE(states.record(2).known, false);
    QCOMPARE(states.memory(2).memory.reviews, 0);
    QCOMPARE(int(model.history().size()), 1);
    QCOMPARE(model.history().front().day, QDate(2027, 1, 5));
    QCOMPARE(model.answeredSince(secondsOf("2027-01-05T00:00:00Z")), 1);
}

void TestEngine::historyThinned()
{
    // One answer a day for a thousand days: 400 points at most, the first and the last day among
    // them, spread evenly.
    StudyPool pool;
    pool.element("N", 1, 2);
    std::vector<ProgressRow> rows;
    const QDate first(2024, 1, 1);
    const QString digest = QuestionDigest(StudyPool::fields("N0A01"));
    for (int day = 0; day < 1000; ++day)
        rows.push_back({"N0A01", QDateTime(first.addDays(day), QTime(10, 0), Qt::UTC).toSecsSinceEpoch(), AnswerMode::Quiz,
                        day % 3 != 0, digest});
    pool.rows(rows);
    const StudyModel model = loadAt(pool.db(), "2026-12-01T00:00:00Z", true);
    const std::vector<HistoryPoint> &history = model.history();
    QCOMPARE(int(history.size()), 400);
    QCOMPARE(history.front().day, first);
    QCOMPARE(history.back().day, first.addDays(999));
    for (size_t i = 1; i < history.size(); ++i) {
        const qint64 gap = history[i - 1].day.daysTo(history[i].day);
        QVERIFY2(gap == 2 || gap == 3, qPrintable(QString::number(gap)));
    }
}

void TestEngine::historyForTheExamDate()
{
    // With an exam date each point is the chance of passing on that date from what was known at
    // the end of its day; without one, at the end of its day. An answer of the first day has faded
    // by the exam, not by the evening.
    StudyPool pool;
    pool.element("N", 1, 1);
    pool.answer("N0A01", AnswerMode::Quiz, true, "2027-01-01T10:00:00Z");
    pool.answer("N0A01", AnswerMode::Drill, true, "2027-01-02T10:00:00Z");
    StudyModel model = loadAt(pool.db(), "2027-01-02T12:00:00Z", true);
    QCOMPARE(int(model.history().size()), 2);
    const int evening = model.history().front().percents.at(0);
    model.setExamDate(0, QDate(2027, 3, 1));
    QCOMPARE(int(model.history().size()), 2);
    const int onExam = model.history().front().percents.at(0);
    QVERIFY2(onExam < evening, qPrintable(QStringLiteral("%1 %2").arg(onExam).arg(evening)));
    QCOMPARE(model.history().back().percents.at(0), model.summary(0).percent);
}

void TestEngine::forecast_data()
{
    // Element N: ten groups of four, eight needed. On each of the two days before today
    // (2027-01-05, 09:00) the student answered `perDay` questions, in pool order, right and wrong
    // in turn; `today` more this morning.
    QTest::addColumn<QString>("examDate");
    QTest::addColumn<int>("perDay");
    QTest::addColumn<int>("today");
    QTest::addColumn<QString>("expected"); // none, reached or short
    QTest::newRow("no exam date") << "" << 10 << 0 << "none";
    QTest::newRow("no answers yet") << "2027-01-19" << 0 << 0 << "none";
    QTest::newRow("two weeks at 10 a day") << "2027-01-19" << 10 << 0 << "reached";
    QTest::newRow("two weeks at 10 a day, 4 of today's given") << "2027-01-19" << 10 << 4 << "reached";
    QTest::newRow("tomorrow at 2 a day") << "2027-01-06" << 2 << 0 << "short";
    QTest::newRow("every question right yesterday, the exam tomorrow") << "2027-01-06" << 40 << 0 << "none";
}

void TestEngine::forecast()
{
    QFETCH(QString, examDate);
    QFETCH(int, perDay);
    QFETCH(int, today);
    QFETCH(QString, expected);
    const QStringList numbers = StudyPool::numbers("N", 10, 4);
    StudyPool pool;
    pool.element("N", 10, 4);
    auto answerDay = [&](const QString &day, int count, bool allRight) {
        std::vector<ProgressRow> rows;
        for (int i = 0; i < count; ++i) {
            const QString &number = numbers.at(i % numbers.size());
            const QString at = day + QStringLiteral("T08:%1:00Z").arg(i % 60, 2, 10, QLatin1Char('0'));
            rows.push_back({number, secondsOf(at), AnswerMode::Learn, allRight || i % 2 == 0, QuestionDigest(StudyPool::fields(number))});
        }
        pool.rows(rows);
    };
    const bool allRight = perDay >= int(numbers.size());
    answerDay("2027-01-03", allRight ? 0 : perDay, false);
    answerDay("2027-01-04", perDay, allRight);
    answerDay("2027-01-05", today, false);
    StudyModel model = loadAt(pool.db(), "2027-01-05T09:00:00Z");
    model.setExamDate(0, QDate::fromString(examDate, Qt::ISODate));
    const std::optional<ReadinessForecast> forecast = model.forecast(0);
    if (expected == "none") {
        QVERIFY(!forecast);
        return;
    }
    QVERIFY(forecast);
    QCOMPARE(forecast->pace, double(perDay));
    const QDate exam = QDate::fromString(examDate, Qt::ISODate);
    if (expected == "reached") {
        QVERIFY2(forecast->atExam >= 0.95, qPrintable(QString::number(forecast->atExam)));
        QVERIFY(!forecast->paceNeeded);
    } else {
        QVERIFY(forecast->atExam < 0.95);
        QVERIFY(forecast->atExam >= model.probability(0));
        // A pass of the forty questions a day reaches it; fewer than the student's two do not.
        QVERIFY(forecast->paceNeeded);
        QVERIFY2(*forecast->paceNeeded > perDay && *forecast->paceNeeded <= int(numbers.size()),
                 qPrintable(QString::number(*forecast->paceNeeded)));
    }
    // The same model, the same forecast: nothing is drawn at random, nothing of the model changes.
    const std::optional<ReadinessForecast> again = model.forecast(0);
    QCOMPARE(again->atExam, forecast->atExam);
    QCOMPARE(again->paceNeeded, forecast->paceNeeded);
}

void TestEngine::forecastLine_data()
{
    QTest::addColumn<double>("pace");
    QTest::addColumn<double>("atExam");
    QTest::addColumn<int>("needed"); // 0: none
    QTest::addColumn<QString>("line");
    QTest::newRow("reaches it") << 39.6 << 0.97 << 0 << "At 40 answers a day: 97% likely to pass on 2027-01-18.";
    QTest::newRow("short, a pace that reaches it")
        << 20.0 << 0.819 << 35 << "At 20 answers a day: 81% likely to pass on 2027-01-18; 35 a day would reach 95%.";
    QTest::newRow("short, none does") << 0.6 << 0.1 << 0 << "At 1 answer a day: 10% likely to pass on 2027-01-18.";
}

void TestEngine::forecastLine()
{
    QFETCH(double, pace);
    QFETCH(double, atExam);
    QFETCH(int, needed);
    QFETCH(QString, line);
    ReadinessForecast forecast;
    forecast.pace = pace;
    forecast.atExam = atExam;
    if (needed > 0)
        forecast.paceNeeded = needed;
    QCOMPARE(ForecastLine(forecast, QDate(2027, 1, 18)), line);
}

QTEST_GUILESS_MAIN(TestEngine)
void TestEngine::groupsMix_data()
{
    // A student answering every question the engine asks, one a minute: never four in a row from
    // one group, and questions of equal gain spread over the groups, each group in pool order.
    QTest::addColumn<int>("groups");
    QTest::addColumn<int>("perGroup");
    QTest::addColumn<QString>("examDate"); // empty: none
    QTest::addColumn<QString>("rightEvery"); // "1": all right, "2": every second wrong, "0": all wrong
    QTest::addColumn<int>("answers");
    QTest::addColumn<int>("spread"); // the first answers that go to as many groups
    QTest::newRow("no date, all right") << 4 << 6 << "" << "1" << 40 << 0;
    QTest::newRow("no date, half wrong") << 3 << 8 << "" << "2" << 40 << 0;
    QTest::newRow("exam in two weeks, all wrong") << 5 << 4 << "2027-01-19" << "0" << 40 << 0;
    QTest::newRow("one big group, one small") << 2 << 12 << "2027-01-19" << "1" << 24 << 0;
    QTest::newRow("ten groups alike: one question of each first") << 10 << 3 << "2027-01-19" << "1" << 20 << 10;
}

void TestEngine::groupsMix()
{
    QFETCH(int, groups);
    QFETCH(int, perGroup);
    QFETCH(QString, examDate);
    QFETCH(QString, rightEvery);
    QFETCH(int, answers);
    QFETCH(int, spread);
    testNow = secondsOf("2027-01-05T18:00:00Z");
    StudyPool pool;
    pool.element("N", groups, perGroup);
    if (groups == 2) // the second group small
        pool.db().exec("DELETE FROM pool WHERE GNumber GLOB 'N0B0[3-9]' OR GNumber GLOB 'N0B1*'");
    StudySession session(PoolStore::open(pool.path()), onTestClock());
    if (!examDate.isEmpty())
        session.setExamDate("N", QDate::fromString(examDate, Qt::ISODate));
    QStringList asked;
    int avoid = -1;
    for (int i = 0; i < answers; ++i) {
        const std::optional<int> next = session.nextQuestion(0, avoid);
        QVERIFY(next);
        const QString number = session.model().questions()[size_t(*next)].number;
        asked << number;
        const int every = rightEvery.toInt();
        const bool right = every == 1 || (every == 2 && i % 2 == 0);
        session.recordLearn(*next, right ? 1 : 2);
        avoid = *next;
        testNow += 60;
    }
    QSet<QString> first;
    for (int i = 0; i < spread; ++i)
        first.insert(asked[i].left(3));
    QVERIFY2(first.size() == spread, qPrintable(asked.mid(0, spread).join(' ')));
    int run = 1;
    for (int i = 1; i < asked.size(); ++i) {
        run = asked[i].left(3) == asked[i - 1].left(3) ? run + 1 : 1;
        QVERIFY2(run <= 3, qPrintable(asked.mid(std::max(0, i - 4), 5).join(' ')));
    }
    // Within a group, questions never seen come in pool order, never counted down.
    QMap<QString, QString> lastNew;
    QSet<QString> seen;
    for (const QString &number : asked) {
        if (seen.contains(number))
            continue;
        seen.insert(number);
        const QString group = number.left(3);
        QVERIFY2(!lastNew.contains(group) || lastNew[group] < number, qPrintable(asked.join(' ')));
        lastNew[group] = number;
    }
}

void TestEngine::chanceAtPace_data()
{
    // Element N (4 groups of 5, 3 needed), the exam on 2027-01-19; now 2027-01-12 20:00 UTC.
    // Answers: DAY:COUNT (learn answers, all right, that evening).
    QTest::addColumn<QStringList>("days");
    QTest::addColumn<QString>("examDate");
    QTest::addColumn<int>("pace"); // 0: no chance at the pace
    QTest::newRow("no answers yet") << QStringList{} << "2027-01-19" << 0;
    QTest::newRow("no exam date") << QStringList{"2027-01-11:10"} << "" << 0;
    QTest::newRow("the first day of study: today's answers so far")
        << QStringList{"2027-01-12:7"} << "2027-01-19" << 7;
    QTest::newRow("a week with a day skipped: answers a calendar day")
        << QStringList{"2027-01-09:10", "2027-01-11:11"} << "2027-01-19" << 7;
    QTest::newRow("exam answers are not study")
        << QStringList{"2027-01-09:10", "2027-01-11:11", "2027-01-11:35:exam"} << "2027-01-19" << 7;
    QTest::newRow("the calendar week before today: its seven days")
        << QStringList{"2027-01-02:10", "2027-01-05:11", "2027-01-10:10"} << "2027-01-19" << 3;
    QTest::newRow("nothing in the week before today, nothing today: no pace")
        << QStringList{"2026-12-20:30", "2027-01-02:10", "2027-01-03:11"} << "2027-01-19" << 0;
    QTest::newRow("rounded to at least one") << QStringList{"2027-01-05:1", "2027-01-11:1"} << "2027-01-19" << 1;
}

void TestEngine::chanceAtPace()
{
    QFETCH(QStringList, days);
    QFETCH(QString, examDate);
    QFETCH(int, pace);
    StudyPool pool;
    pool.element("N", 4, 5);
    const QStringList numbers = StudyPool::numbers("N", 4, 5);
    int next = 0;
    for (const QString &day : days) {
        const int count = day.section(':', 1, 1).toInt();
        const AnswerMode mode = day.section(':', 2) == "exam" ? AnswerMode::Exam : AnswerMode::Learn;
        for (int i = 0; i < count; ++i, ++next) {
            pool.answer(numbers[next % numbers.size()], mode, true,
                        QStringLiteral("%1T19:%2:00Z").arg(day.section(':', 0, 0)).arg(i % 60, 2, 10, QLatin1Char('0')));
        }
    }
    testNow = secondsOf("2027-01-12T20:00:00Z");
    StudySession session(PoolStore::open(pool.path()), onTestClock());
    if (!examDate.isEmpty())
        session.setExamDate("N", QDate::fromString(examDate, Qt::ISODate));
    const ElementReadiness today = session.readiness(0);
    QCOMPARE(today.chanceAtPace.has_value(), pace > 0);
    if (pace == 0)
        return;
    QCOMPARE(today.pace, pace);
    QVERIFY(*today.chanceAtPace >= 0 && *today.chanceAtPace <= 1);
    // Studying on at that pace beats stopping now.
    QVERIFY2(*today.chanceAtPace >= today.probability - 1e-9,
             qPrintable(QStringLiteral("%1 %2").arg(*today.chanceAtPace).arg(today.probability)));
    // A day without answers never raises the pace nor the chance.
    testNow += kSecondsPerDay;
    const ElementReadiness later = StudySession(PoolStore::open(pool.path()), onTestClock()).readiness(0);
    QVERIFY(later.chanceAtPace);
    QVERIFY2(later.pace <= pace, qPrintable(QStringLiteral("%1 %2").arg(later.pace).arg(pace)));
    if (later.chanceAtPace)
        QVERIFY2(*later.chanceAtPace <= *today.chanceAtPace + 1e-9,
                 qPrintable(QStringLiteral("%1 %2").arg(*later.chanceAtPace).arg(*today.chanceAtPace)));
}

void TestEngine::expectedScore()
{
    // Nothing answered: a guess in every group. Then answers lift the groups they fall in.
    testNow = secondsOf("2027-01-12T20:00:00Z");
    StudyPool pool;
    pool.element("N", 4, 2);
    StudySession session(PoolStore::open(pool.path()), onTestClock());
    const ElementReadiness none = session.readiness(0);
    QCOMPARE(none.examSize, 4);
    QCOMPARE(none.passMark, 3);
    const StudyModel &model = session.model();
    const double g = model.states().chance(model.states().memory(0), testNow); // at first sight
    QVERIFY(qAbs(none.expectedScore - 4 * g) < 1e-9);
    const ExpectedScore direct = session.model().expectedScore(0);
    QCOMPARE(direct.expected, none.expectedScore);
    session.recordLearn(session.model().questionOf("N0A01").value(), 1);
    session.recordLearn(session.model().questionOf("N0A02").value(), 1);
    const double after = session.readiness(0).expectedScore;
    // Group N0A now nearly certain, the others as before.
    QVERIFY2(after > 3 * g + 0.95 && after <= 3 * g + 1 + 1e-9, qPrintable(QString::number(after)));
}

void TestEngine::reasons_data()
{
    // Element N, 3 groups of 2; now 2027-01-12 20:00 local (UTC here).
    QTest::addColumn<QStringList>("log"); // NUMBER:right|wrong:TIME
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("missedFirst");
    QTest::addColumn<QString>("why");
    QTest::newRow("new, none seen") << QStringList{} << "N0A01" << false << "New question: 6 of 6 not yet seen.";
    QTest::newRow("new, two seen")
        << QStringList{"N0A01:right:2027-01-10T10:00:00Z", "N0B01:wrong:2027-01-11T10:00:00Z"} << "N0C01" << false
        << "New question: 4 of 6 not yet seen, about 4 days at your pace; your miss comes back after, or now with "
           "Missed first (Alt+M).";
    QTest::newRow("wrong three calendar days ago")
        << QStringList{"N0A01:wrong:2027-01-09T23:59:00Z"} << "N0A01" << false << "Review: answered wrong 3 days ago.";
    QTest::newRow("right yesterday, late")
        << QStringList{"N0A01:right:2027-01-11T23:30:00Z"} << "N0A01" << false << "Review: answered right yesterday.";
    QTest::newRow("right today, after a wrong answer")
        << QStringList{"N0A01:wrong:2027-01-01T10:00:00Z", "N0A01:right:2027-01-12T00:10:00Z"} << "N0A01" << false
        << "Review: answered right today.";
    QTest::newRow("missed, two more")
        << QStringList{"N0A01:wrong:2027-01-10T10:00:00Z", "N0B01:wrong:2027-01-10T10:01:00Z",
                       "N0C01:wrong:2027-01-10T10:02:00Z"}
        << "N0B01" << true << "Missed first: 2 more after this one.";
    QTest::newRow("missed, the last")
        << QStringList{"N0A01:wrong:2027-01-10T10:00:00Z", "N0A01:right:2027-01-11T10:00:00Z",
                       "N0B01:wrong:2027-01-10T10:01:00Z"}
        << "N0B01" << true << "Missed first: no more after this one.";
}

void TestEngine::reasons()
{
    QFETCH(QStringList, log);
    QFETCH(QString, question);
    QFETCH(bool, missedFirst);
    QFETCH(QString, why);
    StudyPool pool;
    pool.element("N", 3, 2);
    for (const QString &entry : log)
        pool.answer(entry.section(':', 0, 0), AnswerMode::Learn, entry.section(':', 1, 1) == "right",
                    entry.section(':', 2));
    const StudyModel model = loadAt(pool.db(), "2027-01-12T20:00:00Z");
    QCOMPARE(WhyLine(model.reasonFor(model.questionOf(question).value(), missedFirst)), why);
}

void TestEngine::refitApart()
{
    // The fit due after 100 reviews runs on a thread of its own: the answer that makes it due
    // returns with the old parameters; the fit lands later, as a fit of the log of then would
    // be, and the answers given meanwhile are in the model it replays.
    testNow = secondsOf("2027-01-05T10:00:00Z");
    StudyPool pool;
    pool.element("N", 10, 12);
    for (int i = 0; i < 60; ++i)
        pool.answer(StudyPool::numbers("N", 10, 12)[i], AnswerMode::Learn, i % 3 != 0,
                    QStringLiteral("2027-01-0%1T09:%2:00Z").arg(1 + i / 30).arg(i % 30 + 10));
    StudyModelOptions options = onTestClock();
    options.refitApart = true;
    StudySession session(PoolStore::open(pool.path()), options);
    const MemoryParameters before = session.model().parameters();
    QSignalSpy changed(&session, &StudySession::changed);
    const QStringList numbers = StudyPool::numbers("N", 10, 12);
    qint64 due = 0; // the time of the 100th answer
    for (int i = 0; i < 100; ++i) {
        due = testNow;
        session.recordLearn(session.model().questionOf(numbers[(i * 7) % numbers.size()]).value(), i % 4 ? 1 : 2);
        testNow += 30;
    }
    QCOMPARE(session.model().parameters().w, before.w); // not yet
    for (int i = 0; i < 5; ++i) {
        session.recordLearn(session.model().questionOf(numbers[110 + i]).value(), 1);
        testNow += 30;
    }
    QCOMPARE(changed.count(), 105);
    // As long as the fit takes: a build with sanitizers may need far more than QTRY's 5 s; only
    // the suite's time limit bounds a fit that never lands.
    QTRY_VERIFY_WITH_TIMEOUT(changed.count() == 106, 280 * 1000);
    // The parameters a fit of the log up to the 100th answer gives.
    StudyModelOptions then;
    then.at = due;
    const StudyModel reference = StudyModel::load(pool.db(), {}, then);
    QCOMPARE(session.model().parameters().w, reference.parameters().w);
    QVERIFY(session.model().parameters().w != before.w);
    for (int i = 0; i < 5; ++i)
        QVERIFY(session.model().states().record(session.model().questionOf(numbers[110 + i]).value()).known);
}

#include "tst_engine.moc"
