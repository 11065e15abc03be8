// corvane-bench-contention: answers stored while other programs answer on the same pool at full
// speed, and the cost of one answer's commit.
//
//   corvane-bench-contention TOOL DIR [SECONDS]
//
// Writes DIR/tolvin2.mdb (one element of 50 groups of 30 questions, 10,000 answers in its log) and
// prints "RESULT <name> <value>" lines, times in microseconds:
//   commit_full, commit_extra        one answer appended (ProgressLog::append, one transaction),
//                                    nobody else on the pool: synchronous FULL and EXTRA, medians
//                                    (and _p99)
//   tutors2_*                        two "TOOL tutor" sessions answering as fast as their replies
//                                    come, for SECONDS (10): each answer from the line written to
//                                    the reply read: median, p99, max, errors, answers
//   learn_*                          the trainer's Learn answer (StudySession: the next question,
//                                    with the model read again when the tutor has committed, and
//                                    the answer stored) while one tutor answers at full speed
//   tutors2_default_*, learn_default_*   the same with SQLite's default busy handler (sleeps up to
//                                    100 ms, 5 s) in every program instead of the program's own:
//                                    libcorvane-bench-defaultbusy.so beside this program,
//                                    preloaded into the tutors
//
//   corvane-bench-contention drive TOOL POOL SECONDS SEED
// is one of those tutors' students: prints the time of each answer, one a line, then "errors N".

#include "core/runtimeerror.h"
#include "pool/poolstore.h"
#include "study/progresslog.h"
#include "study/studysession.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include <sqlite3.h>

using namespace corvane;
using Timer = std::chrono::steady_clock;

namespace {

constexpr int kGroups = 50;
constexpr int kPerGroup = 30;
constexpr int kLogRows = 10000;
constexpr qint64 kStart = 1'800'000'000;

QString numberOf(int group, int question)
{
    return QStringLiteral("T%1%2%3")
        .arg(group / 10)
        .arg(QChar(QLatin1Char('A').unicode() + group % 10))
        .arg(question + 1, 2, 10, QLatin1Char('0'));
}

QStringList fieldsOf(int group, int question)
{
    const QString number = numberOf(group, question);
    return {number, "Question " + number + "?", "A of " + number, "B of " + number, "C of " + number,
            "D of " + number, QString::number(1 + question % 4)};
}

void makePool(const QString &path)
{
    QFile::remove(path);
    auto store = PoolStore::create(path);
    {
        PoolStore::Appender appender(*store, PoolTable());
        for (int g = 0; g < kGroups; ++g) {
            for (int q = 0; q < kPerGroup; ++q)
                appender.append(fieldsOf(g, q));
        }
    }
    std::mt19937 random(7);
    std::vector<ProgressRow> rows;
    for (int i = 0; i < kLogRows; ++i) {
        const QStringList fields = fieldsOf(int(random() % kGroups), int(random() % kPerGroup));
        const qint64 at = kStart - 60 * 86400 + qint64(i) * 60 * 86400 / kLogRows;
        rows.push_back({fields[0], at, AnswerMode::Learn, random() % 10 < 6, QuestionDigest(fields)});
    }
    ProgressLog::append(store->db(), rows);
}

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double at = q * double(values.size() - 1);
    const auto low = size_t(at);
    const size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (at - double(low));
}

void result(const QString &name, double value)
{
    std::printf("RESULT %s %.0f\n", qPrintable(name), value);
    std::fflush(stdout);
}

void results(const QString &name, const std::vector<double> &times, int errors)
{
    result(name, quantile(times, 0.5));
    result(name + "_p99", quantile(times, 0.99));
    result(name + "_max", times.empty() ? 0 : *std::max_element(times.begin(), times.end()));
    result(name + "_errors", errors);
    result(name + "_answers", double(times.size()));
}

double since(Timer::time_point start)
{
    return std::chrono::duration<double, std::micro>(Timer::now() - start).count();
}

// One student answering through a tutor as fast as the replies come.
int drive(const QString &tool, const QString &pool, int seconds, int seed)
{
    QProcess tutor;
    tutor.start(tool, {"tutor", "--simulation", "--db", pool});
    if (!tutor.waitForStarted())
        return 2;
    std::mt19937 random{unsigned(seed)};
    int errors = 0;
    qint64 at = kStart + seed * 1000;
    const auto end = Timer::now() + std::chrono::seconds(seconds);
    QByteArray out;
    while (Timer::now() < end) {
        const QStringList fields = fieldsOf(int(random() % kGroups), int(random() % kPerGroup));
        const QString line = QStringLiteral("answer %1 %2 %3\n")
                                 .arg(LogTimestamp(QDateTime::fromSecsSinceEpoch(at++, Qt::UTC)), fields[0])
                                 .arg(1 + random() % 4);
        const auto start = Timer::now();
        tutor.write(line.toUtf8());
        QByteArray reply;
        while (!reply.endsWith('\n') && tutor.waitForReadyRead(60000))
            reply += tutor.readAllStandardOutput();
        const double us = since(start);
        if (reply != "right\n" && !reply.startsWith("wrong ")) {
            ++errors;
            std::fprintf(stderr, "tutor replied: %s", reply.constData());
            if (reply.isEmpty())
                break;
        }
        out += QByteArray::number(us, 'f', 0) + '\n';
    }
    tutor.closeWriteChannel();
    tutor.waitForFinished();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::printf("errors %d\n", errors);
    return 0;
}

QString defaultBusyLibrary;

QProcess *startDriver(const QString &self, const QString &tool, const QString &pool, int seconds, int seed,
                      bool sqliteDefault)
{
    auto *process = new QProcess;
    if (sqliteDefault) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), defaultBusyLibrary);
        process->setProcessEnvironment(environment);
    }
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(self, {"drive", tool, pool, QString::number(seconds), QString::number(seed)});
    process->waitForStarted();
    return process;
}

void collect(QProcess *driver, std::vector<double> &times, int &errors)
{
    driver->waitForFinished(-1);
    for (const QByteArray &line : driver->readAllStandardOutput().split('\n')) {
        if (line.startsWith("errors "))
            errors += line.mid(7).toInt();
        else if (!line.isEmpty())
            times.push_back(line.toDouble());
    }
    delete driver;
}

void commits(const QString &path)
{
    auto store = PoolStore::open(path);
    for (const char *mode : {"FULL", "EXTRA"}) {
        store->db().exec(QByteArray("PRAGMA synchronous = ") .append(mode).constData());
        std::vector<double> times;
        for (int i = 0; i < 200; ++i) {
            const QStringList fields = fieldsOf(i % kGroups, i % kPerGroup);
            const auto start = Timer::now();
            ProgressLog::append(store->db(), {{fields[0], kStart + i, AnswerMode::Learn, true, QuestionDigest(fields)}});
            times.push_back(since(start));
        }
        const QString name = QStringLiteral("commit_") + QString::fromLatin1(mode).toLower();
        result(name, quantile(times, 0.5));
        result(name + "_p99", quantile(times, 0.99));
    }
}

// The Learn window's answer: the next question, then the answer stored, as the trainer does it.
void learnUnderTutor(const QString &self, const QString &tool, const QString &path, int seconds, bool sqliteDefault)
{
    QProcess *driver = startDriver(self, tool, path, seconds, sqliteDefault ? 11 : 12, sqliteDefault);
    auto store = PoolStore::open(path);
    if (sqliteDefault)
        sqlite3_busy_timeout(store->db().handle(), 5000);
    auto session = std::make_unique<StudySession>(store);
    std::vector<double> times, nexts, records;
    int errors = 0;
    std::mt19937 random(3);
    const auto end = Timer::now() + std::chrono::seconds(seconds - 1);
    while (Timer::now() < end) {
        const auto start = Timer::now();
        try {
            const std::optional<int> question = session->nextQuestion(0);
            nexts.push_back(since(start));
            const auto recordStart = Timer::now();
            const LearnAnswer answer = session->recordLearn(question.value_or(0), int(1 + random() % 4));
            records.push_back(since(recordStart));
            if (answer.message) // shown to the student; the session keeps the answer and stores it later
                ++errors;
        } catch (const RuntimeError &error) {
            ++errors;
            std::fprintf(stderr, "trainer: %s\n", qPrintable(error.message()));
        }
        times.push_back(since(start));
    }
    std::vector<double> tutorTimes;
    int tutorErrors = 0;
    collect(driver, tutorTimes, tutorErrors);
    const QString name = sqliteDefault ? QStringLiteral("learn_default") : QStringLiteral("learn");
    results(name, times, errors);
    result(name + "_next_p99", quantile(nexts, 0.99));
    result(name + "_record_p99", quantile(records, 0.99));
    results(name + "_tutor", tutorTimes, tutorErrors);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 6 && args[1] == QLatin1String("drive"))
        return drive(args[2], args[3], args[4].toInt(), args[5].toInt());
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: corvane-bench-contention TOOL DIR [SECONDS]\n");
        return 2;
    }
    const QString self = QFileInfo(args[0]).absoluteFilePath();
    const QString tool = QFileInfo(args[1]).absoluteFilePath();
    const QString path = QDir(args[2]).absoluteFilePath(QStringLiteral("tolvin2.mdb"));
    const int seconds = args.value(3, QStringLiteral("10")).toInt();

    makePool(path);
    commits(path);

    defaultBusyLibrary = QFileInfo(self).dir().filePath(QStringLiteral("libcorvane-bench-defaultbusy.so"));
    for (const bool sqliteDefault : {false, true}) {
        std::vector<double> times;
        int errors = 0;
        QProcess *first = startDriver(self, tool, path, seconds, sqliteDefault ? 3 : 1, sqliteDefault);
        QProcess *second = startDriver(self, tool, path, seconds, sqliteDefault ? 4 : 2, sqliteDefault);
        collect(first, times, errors);
        collect(second, times, errors);
        results(sqliteDefault ? QStringLiteral("tutors2_default") : QStringLiteral("tutors2"), times, errors);
    }
    learnUnderTutor(self, tool, path, seconds, false);
    learnUnderTutor(self, tool, path, seconds, true);
    QFile::remove(path);
    return 0;
}
