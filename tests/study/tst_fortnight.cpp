// A fortnight of study as a new student lives it, on a clock of its own: Learn answers of 20 to 50
// a day, two days skipped, three practice exams, Missed first on some days. What the student reads
// of the engine holds on every answer of it: one figure in Learn and Progress, a right answer never
// lowering it (nor a wrong one raising it) on a day, a skipped day never raising the pace or the
// figure, the night's figure not jumping by the morning, the plan in the Why line, and never four
// questions in a row from one subelement. And a plan that covers the pool twice asks every miss
// again before the exam.

#include "study/engine.h"
#include "study/readiness.h"
#include "study/studyguide.h"
#include "study/studymodel.h"
#include "study/studysession.h"

#include "studypool.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <map>
#include <set>

using namespace corvane;
using corvane::test::StudyPool;

namespace {

qint64 testNow = 0;

StudyModelOptions onTestClock()
{
    StudyModelOptions options;
    options.clock = Clock([] { return testNow; });
    return options;
}

// The local moment of a day of the fortnight (day 0 is 2027-01-04) at a time of day.
qint64 localAt(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2027, 1, 4).addDays(day), QTime(hour, minute)).toSecsSinceEpoch();
}

// A student whose memory of each question fades exponentially and grows with each right recall;
// a wrong answer's feedback teaches the question again for a short while. A guess is right one
// time in four. Drawn from a seed: the same fortnight every run.
class SimulatedStudent
{
public:
    explicit SimulatedStudent(quint32 seed)
        : m_random(seed)
    {
    }

    bool answers(int question, qint64 at)
    {
        Memory &memory = m_memory[question];
        if (memory.difficulty == 0)
            memory.difficulty = 0.5 + 1.5 * m_random.generateDouble();
        bool recalled = false;
        if (memory.seen) {
            const double days = double(at - memory.last) / 86400.0;
            recalled = m_random.generateDouble() < std::exp(-days / memory.stability);
        }
        const bool right = recalled || m_random.generateDouble() < 0.25;
        memory.stability = recalled ? memory.stability * (4 / memory.difficulty + 1) : 6 / memory.difficulty;
        memory.seen = true;
        memory.last = at;
        return right;
    }

private:
    struct Memory
    {
        double difficulty = 0;
        double stability = 0;
        qint64 last = 0;
        bool seen = false;
    };
    QRandomGenerator m_random;
    std::map<int, Memory> m_memory;
};

int percentIn(const QString &line)
{
    static const QRegularExpression figure(QStringLiteral("(\\d+)% likely to pass"));
    const QRegularExpressionMatch match = figure.match(line);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

class TestFortnight : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fortnight();
    void missesComeBack();
};

void TestFortnight::fortnight()
{
    // Technician-like: 35 groups of 12 in four subelements, 26 of 35 needed; the exam on day 14.
    StudyPool pool;
    pool.element("T", 35, 12);
    testNow = localAt(0, 9);
    StudySession session(PoolStore::open(pool.path()), onTestClock());
    session.setExamDate("T", QDate(2027, 1, 18));
    SessionGuide guide(session);
    SimulatedStudent student(20270104);

    // Learn answers a day (0: skipped), and the days with a practice exam or Missed first.
    const int perDay[14] = {30, 25, 40, 20, 35, 28, 28, 0, 45, 30, 0, 25, 50, 20};
    const QSet<int> examDays{4, 8, 13};
    const QSet<int> missedFirstDays{3, 7, 11};

    std::optional<double> night; // the figure at the end of the latest day
    std::optional<int> nightPace;
    QString lastPart;
    int run = 0;
    int newWithPlan = 0;
    int newWithMisses = 0;
    const StudyModel &model = session.model();
    for (int day = 0; day < 14; ++day) {
        testNow = localAt(day, 7);
        const ElementReadiness morning = session.readiness(0);
        if (night && morning.chanceAtPace) {
            // Overnight, without study, forgetting and the day gone move it, and the pace the
            // latest day brings: never up at a pace that did not rise, and never by much at the
            // same pace.
            const QString what = QStringLiteral("day %1: %2 at %3 a day at night, %4 at %5 a day in the morning")
                                     .arg(day).arg(*night).arg(*nightPace).arg(*morning.chanceAtPace).arg(morning.pace);
            qInfo("%s", qPrintable(what));
            if (morning.pace <= *nightPace)
                QVERIFY2(*morning.chanceAtPace <= *night + (morning.pace == *nightPace ? 0.02 : 1e-9), qPrintable(what));
            if (morning.pace >= *nightPace)
                QVERIFY2(*night - *morning.chanceAtPace <= 0.15, qPrintable(what));
        }
        if (nightPace && perDay[day - 1] == 0)
            QVERIFY2(morning.pace <= *nightPace, qPrintable(QStringLiteral("day %1: pace %2 after %3").arg(day).arg(morning.pace).arg(*nightPace)));
        if (day > 0) {
            // One figure: Learn's line, Progress's summary, the report.
            const ElementSummary summary = model.summary(0);
            QCOMPARE(percentIn(ReadinessLine(morning, guide.answeredToday())), percentIn(SummaryLine(summary)));
            QVERIFY(morning.chanceAtPace);
            QCOMPARE(percentIn(PlanLine(morning)), -1);
            QVERIFY2(PlanLine(morning).startsWith(QStringLiteral("Today: 0 of %1 answers; ").arg(morning.pace)),
                     qPrintable(PlanLine(morning)));
        }
        if (examDays.contains(day)) {
            // A practice exam at noon: a question a group, knowledge but not pace.
            std::vector<ProgressRow> rows;
            qint64 at = localAt(day, 12);
            for (const StudyGroup &group : model.groups()) {
                const int q = group.questions[size_t(day) % group.questions.size()];
                rows.push_back(session.rowOf(q, AnswerMode::Exam, student.answers(q, at)));
                rows.back().at = at;
                at += 30;
            }
            testNow = at;
            const double pace = session.readiness(0).pace;
            session.record(rows);
            QCOMPARE(session.readiness(0).pace, int(pace));
        }
        std::optional<double> before;
        quint64 estimate = 0;
        QString asked;
        for (int i = 0; i < perDay[day]; ++i) {
            testNow = localAt(day, 18, 0) + 60 * i;
            const bool missedFirst = missedFirstDays.contains(day) && i < 10;
            std::optional<LearnQuestion> shown =
                missedFirst ? guide.nextMissed("T", asked) : std::nullopt;
            if (!shown) {
                shown = guide.nextQuestion("T", asked);
                // Never four in a row from one subelement.
                const QString part = shown->number.left(2);
                run = part == lastPart ? run + 1 : 1;
                lastPart = part;
                QVERIFY2(run <= 3, qPrintable(QStringLiteral("day %1: %2 four in a row").arg(day).arg(shown->number)));
            }
            QVERIFY(shown);
            if (shown->why.startsWith(QStringLiteral("New question: "))) {
                newWithPlan += shown->why.contains(QStringLiteral("at your pace")) ? 1 : 0;
                newWithMisses += shown->why.contains(QStringLiteral("Missed first (Alt+M)")) ? 1 : 0;
            }
            asked = shown->number;
            const bool right = student.answers(shown->index, testNow);
            const int rightChoice = model.questions()[size_t(shown->index)].right;
            const LearnAnswer answer = guide.recordLearn(*shown, right ? rightChoice : rightChoice % 4 + 1);
            QCOMPARE(answer.right, right);
            const ElementReadiness now = session.readiness(0);
            QVERIFY(now.chanceAtPace);
            // The day's pace is fixed from its start; today's answers are knowledge. A new estimate
            // of the memory moves it too (and Learn says so).
            if (before && !now.firstDay && now.estimate == estimate) {
                if (right)
                    QVERIFY2(*now.chanceAtPace >= *before - 1e-9,
                             qPrintable(QStringLiteral("day %1, %2 right: %3 -> %4").arg(day).arg(shown->number).arg(*before).arg(*now.chanceAtPace)));
                else
                    QVERIFY2(*now.chanceAtPace <= *before + 1e-9,
                             qPrintable(QStringLiteral("day %1, %2 wrong: %3 -> %4").arg(day).arg(shown->number).arg(*before).arg(*now.chanceAtPace)));
            }
            before = now.chanceAtPace;
            estimate = now.estimate;
            QCOMPARE(percentIn(ReadinessLine(now, guide.answeredToday())), percentIn(SummaryLine(model.summary(0))));
        }
        testNow = localAt(day, 23, 59);
        const ElementReadiness late = session.readiness(0);
        night = late.chanceAtPace;
        nightPace = late.pace;
        qInfo("day %d: %d%% likely at %d a day, %d%% if stopped; %d unseen, %d missed", day,
              late.chanceAtPace ? ReadinessPercent(*late.chanceAtPace) : -1, late.pace, late.percent, late.unseen,
              late.missed);
    }
    // The Why line names the plan and the misses waiting.
    QVERIFY(newWithPlan > 100);
    QVERIFY(newWithMisses > 50);
    // The exam's morning speaks of the day.
    testNow = localAt(14, 7);
    const ElementReadiness examDay = session.readiness(0);
    QVERIFY(examDay.examToday);
    QVERIFY2(ReadinessLine(examDay, 0).startsWith(QStringLiteral("Technician, exam today: ")), qPrintable(ReadinessLine(examDay, 0)));
    QVERIFY2(ReadinessLine(examDay, 0).contains(QStringLiteral("% likely to pass from what you know now")),
             qPrintable(ReadinessLine(examDay, 0)));
}

void TestFortnight::missesComeBack()
{
    // 60 questions, 9 Learn answers a day for 14 days: the pool twice over. Every question answered
    // wrong comes back before the exam (a question missed again may wait again: a student who
    // misses half the reviews has more misses than answers left at the end); only a first miss of
    // the last two days may not have come back.
    StudyPool pool;
    pool.element("N", 10, 6);
    testNow = localAt(0, 9);
    StudySession session(PoolStore::open(pool.path()), onTestClock());
    session.setExamDate("N", QDate(2027, 1, 18));
    SimulatedStudent student(7);
    const StudyModel &model = session.model();
    std::map<int, int> missedOn; // question -> the day of its first wrong answer, while not asked again
    std::set<int> cameBack;
    int wrong = 0;
    for (int day = 0; day < 14; ++day) {
        for (int i = 0; i < 9; ++i) {
            testNow = localAt(day, 19) + 60 * i;
            const std::optional<int> next = session.nextQuestion(0);
            QVERIFY(next);
            if (missedOn.erase(*next) > 0)
                cameBack.insert(*next);
            const bool right = student.answers(*next, testNow);
            const int rightChoice = model.questions()[size_t(*next)].right;
            session.recordLearn(*next, right ? rightChoice : rightChoice % 4 + 1);
            if (!right) {
                ++wrong;
                if (!cameBack.count(*next))
                    missedOn.emplace(*next, day);
            }
        }
    }
    QVERIFY(wrong > 30);
    QStringList waiting;
    for (const auto &[question, day] : missedOn) {
        if (day < 12)
            waiting << QStringLiteral("%1 (day %2)").arg(model.questions()[size_t(question)].number).arg(day);
    }
    QVERIFY2(waiting.isEmpty(), qPrintable(waiting.join(' ')));
}

QTEST_GUILESS_MAIN(TestFortnight)
#include "tst_fortnight.moc"
