// corvane-bench-tutor: corvane-pool tutor as a student's program drives it, on a pool of 1,500
// questions (one element of 50 groups of 30) with 100,000 answers in its progress log, and the fit
// of the memory's parameters on its own.
//
//   corvane-bench-tutor TOOL DIR [ROUNDS]
//
// Writes DIR/tolvin2.mdb, runs "TOOL tutor" in DIR and times ROUNDS (500) rounds of "next" and
// "answer" from the line written to the reply read, each answer committed with the disk's sync.
// Prints "RESULT <name> <value>" lines: medians and 99th percentiles in microseconds, the replies
// that fitted again (every 100 answers) apart, and the fit's time on 10,000 and 20,000 reviews.

#include "pool/poolstore.h"
#include "study/memoryfit.h"
#include "study/progresslog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

using namespace corvane;

namespace {

constexpr int kGroups = 50;
constexpr int kPerGroup = 30;
constexpr int kLogRows = 100000;
constexpr qint64 kStart = 1'800'000'000; // the log's last day; the session goes on from there

QString numberOf(int group, int question)
{
    return QStringLiteral("T%1%2%3")
        .arg(group / 10)
        .arg(QChar(QLatin1Char('A').unicode() + group % 10))
        .arg(question + 1, 2, 10, QLatin1Char('0'));
}

QStringList fieldsOf(const QString &number, int right)
{
    return {number, "Question " + number + "?", "Choice A of " + number, "Choice B of " + number,
            "Choice C of " + number, "Choice D of " + number, QString::number(right)};
}

void makePool(const QString &path, std::mt19937 &random)
{
    QFile::remove(path);
    auto store = PoolStore::create(path);
    std::vector<ProgressRow> rows;
    std::vector<QStringList> questions;
    {
        PoolStore::Appender appender(*store, PoolTable());
        for (int g = 0; g < kGroups; ++g) {
            for (int q = 0; q < kPerGroup; ++q) {
                questions.push_back(fieldsOf(numberOf(g, q), 1 + q % 4));
                appender.append(questions.back());
            }
        }
    }
    // A year of answers, oldest first, six in ten right.
    std::uniform_int_distribution<size_t> pick(0, questions.size() - 1);
    std::uniform_real_distribution<double> unit(0, 1);
    const AnswerMode modes[] = {AnswerMode::Quiz, AnswerMode::Learn, AnswerMode::Learn, AnswerMode::Exam, AnswerMode::Drill};
    for (int i = 0; i < kLogRows; ++i) {
        const QStringList &fields = questions[pick(random)];
        const qint64 at = kStart - 365 * 86400 + static_cast<qint64>(i) * 365 * 86400 / kLogRows;
        rows.push_back({fields[0], at, modes[i % 5], unit(random) < 0.6, QuestionDigest(fields)});
    }
    ProgressLog::append(store->db(), rows);
}

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const auto low = static_cast<size_t>(at);
    const size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
}

void result(const char *name, double value)
{
    std::printf("RESULT %s %.0f\n", name, value);
}

// A log drawn from the model itself: `reviews` answers to questions each answered four times.
FitData drawnLog(int reviews, std::mt19937 &random)
{
    MemoryParameters truth = MemoryParameters::defaults();
    truth.guess = 0.4;
    truth.stabilityScale = 0.5;
    std::uniform_real_distribution<double> unit(0, 1);
    FitData data;
    struct Drawn
    {
        qint64 at;
        int item;
        bool right;
    };
    std::vector<Drawn> drawn;
    const int items = reviews / 4;
    data.before.assign(size_t(items), MemoryState());
    for (int item = 0; item < items; ++item) {
        MemoryState state;
        double at = kStart + unit(random) * 30 * 86400;
        for (int r = 0; r < 4; ++r) {
            at += r ? (0.5 + unit(random) * 10) * 86400 : 0;
            const bool right = unit(random) < ChanceRight(truth, state, qint64(at));
            drawn.push_back({qint64(at), item, right});
            state = Reviewed(truth, state, qint64(at), right ? kRight : kWrong);
        }
    }
    std::stable_sort(drawn.begin(), drawn.end(), [](const Drawn &a, const Drawn &b) { return a.at < b.at; });
    for (const Drawn &d : drawn)
        data.reviews.push_back({d.item, d.at, d.right});
    return data;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: corvane-bench-tutor TOOL DIR [ROUNDS]\n");
        return 2;
    }
    const QString tool = QFileInfo(args[1]).absoluteFilePath();
    const QDir dir(args[2]);
    const int rounds = args.value(3, QStringLiteral("500")).toInt();
    std::mt19937 random(2027);

    for (const int reviews : {10000, 20000}) {
        const FitData data = drawnLog(reviews, random);
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const MemoryParameters fitted = FitMemory(data);
            times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            if (fitted.guess < 0)
                return 1;
        }
        result(reviews == 10000 ? "fit10k" : "fit20k", quantile(times, 0.5));
    }

    const QString path = dir.filePath(QStringLiteral("tolvin2.mdb"));
    makePool(path, random);

    QProcess tutor;
    tutor.setWorkingDirectory(dir.path());
    // The session's times are those of the made-up log, ahead of the clock.
    tutor.start(tool, {"tutor", "--simulation", "--exam-date",
                       QDateTime::fromSecsSinceEpoch(kStart + 30 * 86400, Qt::UTC).date().toString(Qt::ISODate)});
    if (!tutor.waitForStarted())
        return 2;
    auto ask = [&](const QString &line, double *us) {
        const auto start = std::chrono::steady_clock::now();
        tutor.write((line + QLatin1Char('\n')).toUtf8());
        QByteArray reply;
        while (!reply.endsWith('\n')) {
            if (!tutor.waitForReadyRead(60000))
                break;
            reply += tutor.readAllStandardOutput();
        }
        *us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        return QString::fromUtf8(reply).trimmed();
    };
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<double> nexts, answers, refits;
    double first = 0;
    qint64 at = kStart + 3600;
    for (int round = 0; round < rounds; ++round) {
        const QString time = LogTimestamp(QDateTime::fromSecsSinceEpoch(at, Qt::UTC));
        double us;
        const QString asked = ask("next " + time, &us);
        if (!asked.startsWith(QLatin1String("ask "))) {
            std::fprintf(stderr, "unexpected reply: %s\n", qPrintable(asked));
            return 1;
        }
        if (round == 0)
            first = us; // reads the log up to now and fits
        else
            nexts.push_back(us);
        const QString number = asked.mid(4);
        const int right = 1 + (number.right(2).toInt() - 1) % 4;
        const int choice = unit(random) < 0.7 ? right : right % 4 + 1;
        const QString replied = ask(QStringLiteral("answer %1 %2 %3").arg(time, number).arg(choice), &us);
        if (replied != QLatin1String("right") && !replied.startsWith(QLatin1String("wrong "))) {
            std::fprintf(stderr, "unexpected reply: %s\n", qPrintable(replied));
            return 1;
        }
        // Every hundredth review in the session fits again.
        ((round + 1) % 100 == 0 ? refits : answers).push_back(us);
        at += 20;
    }
    tutor.closeWriteChannel();
    tutor.waitForFinished();
    result("first", first);
    result("next", quantile(nexts, 0.5));
    result("next_p99", quantile(nexts, 0.99));
    std::vector<double> all = answers;
    all.insert(all.end(), refits.begin(), refits.end());
    result("answer", quantile(answers, 0.5));
    result("answer_p99", quantile(answers, 0.99));
    result("answer_p99_all", quantile(all, 0.99));
    result("answer_refit", quantile(refits, 0.5));
    QFile::remove(path);
    return 0;
}
