// The memory of a question (FSRS-6 with the chance of a right answer without remembering) and
// the fit of its parameters to a student's log.

#include "study/memoryfit.h"

#include <QTest>

#include <algorithm>
#include <random>

using namespace corvane;

namespace {

constexpr qint64 kStart = 1'800'000'000; // 2027-01-15
constexpr double kDay = 86400;

struct Step
{
    double days; // since the review before
    bool right;
};

MemoryState replay(const MemoryParameters &parameters, const QList<Step> &steps)
{
    MemoryState state;
    double at = kStart;
    for (const Step &step : steps) {
        at += step.days * kDay;
        state = Reviewed(parameters, state, static_cast<qint64>(at), step.right ? kRight : kWrong);
    }
    return state;
}

// A student whose memory is the model's with the given parameters: `questions` questions, each
// answered first on one of 30 days, then `reviews` times more after 0.5 to 20 days.
FitData drawLog(const MemoryParameters &truth, int questions, int reviews, quint32 seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Drawn
    {
        qint64 at;
        int item;
        bool right;
    };
    std::vector<Drawn> drawn;
    for (int item = 0; item < questions; ++item) {
        MemoryState state;
        double at = kStart + unit(random) * 30 * kDay;
        for (int review = 0; review <= reviews; ++review) {
            if (review > 0)
                at += (0.5 + unit(random) * 19.5) * kDay;
            const auto when = static_cast<qint64>(at);
            const bool right = unit(random) < ChanceRight(truth, state, when);
            drawn.push_back({when, item, right});
            state = Reviewed(truth, state, when, right ? kRight : kWrong);
        }
    }
    std::stable_sort(drawn.begin(), drawn.end(), [](const Drawn &a, const Drawn &b) { return a.at < b.at; });
    FitData data;
    data.before.assign(size_t(questions), MemoryState());
    for (const Drawn &d : drawn)
        data.reviews.push_back({d.item, d.at, d.right});
    return data;
}

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

class TestMemory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void steps_data();
    void steps();
    void chance();
    void fitRecoversGuess_data();
    void fitRecoversGuess();
    void fitFollowsGrowth_data();
    void fitFollowsGrowth();
    void shortLogStaysNearDefaults();
    void emptyLogKeepsDefaults();
};

void TestMemory::steps_data()
{
    // Stability and difficulty after the reviews, worked out from the formulas with the default
    // weights (F = 0.9^(-1/w20) - 1).
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<double>("stability");
    QTest::addColumn<double>("difficulty");
    QTest::newRow("first answer right: S = w2, D = w4 - e^(2 w5) + 1")
        << QList<Step>{{0, true}} << 2.3065 << 2.118103970459015;
    QTest::newRow("first answer wrong: S = w0, D = w4") << QList<Step>{{0, false}} << 0.212 << 6.4133;
    QTest::newRow("right, then right 3 days on") << QList<Step>{{0, true}, {3, true}} << 13.826903694354572
                                                 << 2.1112142357853942;
    QTest::newRow("right, then wrong 10 days on") << QList<Step>{{0, true}, {10, false}} << 0.7591601630111713
                                                  << 7.394502741279718;
    QTest::newRow("right, then right half a day on: short review, S never falls")
        << QList<Step>{{0, true}, {0.5, true}} << 2.3065 << 2.1112142357853942;
    QTest::newRow("wrong, then wrong two hours on: short review")
        << QList<Step>{{0, false}, {2.0 / 24, false}} << 0.08335671711031604 << 8.806304468856837;
    QTest::newRow("wrong, right a day on, right 7 days on")
        << QList<Step>{{0, false}, {1, true}, {7, true}} << 11.151777751883033 << 6.3909413235243795;
    QTest::newRow("five wrong a day apart: D clamped below 10")
        << QList<Step>{{0, false}, {1, false}, {1, false}, {1, false}, {1, false}} << 0.02193447625124899
        << 9.936386893812918;
}

void TestMemory::steps()
{
    QFETCH(QList<Step>, steps);
    QFETCH(double, stability);
    QFETCH(double, difficulty);
    const MemoryState state = replay(MemoryParameters::defaults(), steps);
    QVERIFY2(qAbs(state.stability - stability) < 1e-9 * stability, qPrintable(QString::number(state.stability, 'g', 17)));
    QVERIFY2(qAbs(state.difficulty - difficulty) < 1e-9 * difficulty, qPrintable(QString::number(state.difficulty, 'g', 17)));
    QCOMPARE(state.reviews, int(steps.size()));
}

void TestMemory::chance()
{
    const MemoryParameters parameters = MemoryParameters::defaults();
    // R = 0.9 when t = S, by the choice of F.
    QVERIFY(qAbs(Retrievability(parameters, 2.3065, 2.3065) - 0.9) < 1e-12);
    QVERIFY(qAbs(Retrievability(parameters, 10, 2.3065) - 0.7743669167614039) < 1e-12);
    QCOMPARE(Retrievability(parameters, 0, 5), 1.0);
    // Never seen: g. Seen: R + (1 - R) g, with the g of a forgotten question.
    QCOMPARE(ChanceRight(parameters, MemoryState(), kStart), 0.25);
    const MemoryState state = replay(parameters, {{0, true}});
    const double r = 0.7743669167614039;
    QVERIFY(qAbs(ChanceRight(parameters, state, kStart + 10 * 86400) - (r + (1 - r) * 0.25)) < 1e-12);
    MemoryParameters knowing = parameters;
    knowing.guess = 0.6;
    QCOMPARE(ChanceRight(knowing, MemoryState(), kStart), 0.6);
    QVERIFY(qAbs(ChanceRight(knowing, state, kStart + 10 * 86400) - (r + (1 - r) * 0.25)) < 1e-12);
    // A scale on stability: twice the stability, half the time.
    MemoryParameters scaled = parameters;
    scaled.stabilityScale = 2;
    QVERIFY(qAbs(Retrievability(scaled, 20, 2.3065) - r) < 1e-12);
}

void TestMemory::fitRecoversGuess_data()
{
    QTest::addColumn<double>("guess");     // at first sight
    QTest::addColumn<double>("forgotten"); // a question seen before and not recalled
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("decay");
    QTest::addColumn<int>("reviews"); // after the first answer of each question
    QTest::newRow("g 0.25, the defaults") << 0.25 << 0.25 << 1.0 << 0.1542 << 2;
    QTest::newRow("g 0.5 of it known before, memory lasting three times as long") << 0.5 << 0.25 << 3.0 << 0.1542 << 2;
    QTest::newRow("g 0.6, faster decay, first answers only") << 0.6 << 0.25 << 1.0 << 0.5 << 0;
    QTest::newRow("g 0.4, good at elimination, shorter memory") << 0.4 << 0.4 << 0.3 << 0.3 << 3;
    QTest::newRow("g 0.1, longer memory") << 0.1 << 0.25 << 5.0 << 0.1 << 1;
}

void TestMemory::fitRecoversGuess()
{
    QFETCH(double, guess);
    QFETCH(double, forgotten);
    QFETCH(double, scale);
    QFETCH(double, decay);
    QFETCH(int, reviews);
    MemoryParameters truth = MemoryParameters::defaults();
    truth.guess = guess;
    truth.forgottenGuess = forgotten;
    truth.stabilityScale = scale;
    truth.w[20] = decay;
    const FitData data = drawLog(truth, 2000, reviews, 7);
    const MemoryParameters fitted = FitMemory(data);
    QVERIFY2(qAbs(fitted.guess - guess) <= 0.05, qPrintable(QString::number(fitted.guess)));
    // The same input, the same fit.
    const MemoryParameters again = FitMemory(data);
    QCOMPARE(again.guess, fitted.guess);
    QCOMPARE(again.forgottenGuess, fitted.forgottenGuess);
    QCOMPARE(again.stabilityScale, fitted.stabilityScale);
    QCOMPARE(again.decay(), fitted.decay());
    if (reviews >= 2) {
        // With reviews to learn from, the guess on a forgotten question and the memory's course
        // are found too: the chance of a right answer a week after a first right one within 0.1.
        QVERIFY2(qAbs(fitted.forgottenGuess - forgotten) <= 0.1, qPrintable(QString::number(fitted.forgottenGuess)));
        const MemoryState once = Reviewed(truth, MemoryState(), kStart, kRight);
        const double wanted = ChanceRight(truth, once, kStart + 7 * 86400);
        const double found = ChanceRight(fitted, once, kStart + 7 * 86400);
        QVERIFY2(qAbs(found - wanted) <= 0.1, qPrintable(QStringLiteral("%1 against %2").arg(found).arg(wanted)));
    }
}

void TestMemory::fitFollowsGrowth_data()
{
    // A student's law of the model's own form, far from the defaults in how much a right answer
    // after a gap grows the memory and in how fast it fades. The predictions must follow; single
    // weights may trade off.
    QTest::addColumn<QList<double>>("weights"); // w8
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("decay");
    QTest::newRow("the defaults") << QList<double>{1.8722} << 1.0 << 0.1542;
    QTest::newRow("threefold growth after a gap, steeper decay") << QList<double>{0.3} << 1.0 << 0.5;
    QTest::newRow("less growth, shorter memory") << QList<double>{1.2} << 0.7 << 0.3;
    QTest::newRow("strong growth, long memory") << QList<double>{2.3} << 2.0 << 0.2;
}

void TestMemory::fitFollowsGrowth()
{
    QFETCH(QList<double>, weights);
    QFETCH(double, scale);
    QFETCH(double, decay);
    MemoryParameters truth = MemoryParameters::defaults();
    const std::array<int, 1> at{8};
    for (size_t i = 0; i < at.size(); ++i)
        truth.w[size_t(at[i])] = weights.at(qsizetype(i));
    truth.stabilityScale = scale;
    truth.w[20] = decay;
    truth.guess = 0.3;
    // 1,000 questions, each answered five times: 5,000 reviews.
    const FitData data = drawLog(truth, 1000, 4, 11);
    QCOMPARE(int(data.reviews.size()), 5000);
    const MemoryParameters fitted = FitMemory(data);
    // Histories a log of this shape holds, each then left for 1 to 20 days: the chance of a right
    // answer within 0.06 of the truth's, and the stability the review left (the scale included)
    // within a factor of 2 where the log reaches it (up to 30 days; longer ones are read only
    // through the recall they predict).
    const QList<QList<Step>> histories{
        {{0, true}},
        {{0, false}},
        {{0, true}, {3, true}},
        {{0, true}, {10, true}},
        {{0, false}, {5, true}},
        {{0, true}, {10, false}},
        {{0, true}, {4, true}, {12, true}},
        {{0, true}, {8, false}, {6, true}},
    };
    for (const QList<Step> &history : histories) {
        const MemoryState wanted = replay(truth, history);
        const MemoryState found = replay(fitted, history);
        const double wantedS = wanted.stability * truth.stabilityScale;
        const double foundS = found.stability * fitted.stabilityScale;
        if (wantedS <= 30) {
            QVERIFY2(foundS <= 2 * wantedS && wantedS <= 2 * foundS,
                     qPrintable(QStringLiteral("%1 steps: S %2 against %3")
                                    .arg(history.size())
                                    .arg(foundS)
                                    .arg(wantedS)));
        }
        for (const double days : {1.0, 5.0, 10.0, 20.0}) {
            const auto when = static_cast<qint64>(wanted.last + days * kDay);
            const double a = ChanceRight(fitted, found, when);
            const double b = ChanceRight(truth, wanted, when);
            QVERIFY2(qAbs(a - b) <= 0.06, qPrintable(QStringLiteral("%1 steps, %2 days on: %3 against %4")
                                                          .arg(history.size())
                                                          .arg(days)
                                                          .arg(a)
                                                          .arg(b)));
        }
    }
}

void TestMemory::shortLogStaysNearDefaults()
{
    // Twenty answers of a student unlike the defaults: too few to move far from them. What
    // matters is what the fit predicts: the chance of a right answer a week after a first answer,
    // right or wrong.
    MemoryParameters truth = MemoryParameters::defaults();
    truth.guess = 0.6;
    truth.stabilityScale = 5;
    truth.w[20] = 0.6;
    const MemoryParameters defaults = MemoryParameters::defaults();
    const qint64 week = kStart + 7 * 86400;
    for (const quint32 seed : {1u, 2u, 3u, 4u, 5u}) {
        const FitData data = drawLog(truth, 10, 1, seed);
        QCOMPARE(int(data.reviews.size()), 20);
        const MemoryParameters fitted = FitMemory(data);
        QVERIFY2(qAbs(fitted.guess - 0.25) <= 0.15, qPrintable(QString::number(fitted.guess)));
        for (const int rating : {kRight, kWrong}) {
            const double found = ChanceRight(fitted, Reviewed(fitted, MemoryState(), kStart, rating), week);
            const double wanted = ChanceRight(defaults, Reviewed(defaults, MemoryState(), kStart, rating), week);
            QVERIFY2(qAbs(found - wanted) <= 0.15, qPrintable(QStringLiteral("%1 against %2").arg(found).arg(wanted)));
        }
    }
}

void TestMemory::emptyLogKeepsDefaults()
{
    const MemoryParameters fitted = FitMemory(FitData());
    const MemoryParameters defaults = MemoryParameters::defaults();
    QCOMPARE(fitted.guess, 0.25);
    QCOMPARE(fitted.forgottenGuess, 0.25);
    QCOMPARE(fitted.stabilityScale, 1.0);
    QVERIFY(fitted.w == defaults.w);
}

QTEST_GUILESS_MAIN(TestMemory)
#include "tst_memory.moc"
