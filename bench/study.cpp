// corvane-bench-study: the study features on a large pool (tolvin2.mdb of the working directory).
//
//   corvane-bench-study make-log ROWS   appends ROWS made-up answers to the pool's progress log,
//       spread over the last 365 days, in one transaction
//   corvane-bench-study make-log-daily ROWS   the same one answer a day from 0001-01-01 on, back to
//       0001-01-01 after yesterday (a log of a million rows spans every day there has been)
//   corvane-bench-study progress-first LABEL [RUNS]   only the first open of Study > Progress...
//       in a fresh study session (reading the pool and the whole log, the window built and
//       painted), RUNS times
//   corvane-bench-study forecast LABEL [RUNS]   only the forecast below
//   corvane-bench-study LABEL [REPEATS]  times, inside one trainer process:
//       readiness  what the trainer does after one answer besides the disk: the model takes the
//                  row and the element's readiness is computed afresh
//       update     the same with the row appended to the log (one transaction, the disk's sync)
//       load       reading the pool and the whole log into the model (also as CPU time)
//       window     Study > Progress... until the window is on screen: the first time it reads the
//                  pool and the whole log (window_first), later it only builds the bars and chart
//       forecast   the readiness ahead at the student's pace for the largest element, the exam
//                  two and eight weeks ahead
// Prints "RESULT <label>.<name> <median> us" lines and a few more quantiles.

#include "data/datacontrol.h"
#include "pool/poolstore.h"
#include "pool/sqlite.h"
#include "platform/dialogs.h"
#include "platform/label.h"
#include "platform/runtime.h"
#include "platform/textbox.h"
#include "core/text.h"
#include "study/progresslog.h"
#include "studywindows/progresswindow.h"
#include "study/studyguide.h"
#include "study/studymodel.h"
#include "study/studysession.h"
#include "trainer/frmmarro.h"
#include "trainer/trainerstudy.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QTime>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

using namespace corvane;

namespace {

class BenchDialogs : public Dialogs
{
public:
    void messageBox(const QString &) override { ++messages; }
    QString inputBox(const QString &) override { return QString(); }
    bool questionBox(const QString &) override { return false; }
    int messages = 0;
};

double quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const auto low = static_cast<size_t>(at);
    const size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
}

template <typename Work>
double timeUs(Work &&work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(end - start).count();
}

// CPU time of the process so far: the machine is shared, so wall times are noisy.
double cpuUs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

void report(const QString &label, const char *name, const std::vector<double> &us)
{
    std::printf("RESULT\t%s.%s\t%.2f\tus\tq1 %.2f\tq3 %.2f\tp90 %.2f\tn %zu\n", qPrintable(label), name,
                quantile(us, 0.5), quantile(us, 0.25), quantile(us, 0.75), quantile(us, 0.9), us.size());
    std::fflush(stdout);
}

struct PoolQuestion
{
    QString number;
    QString digest;
};

std::vector<PoolQuestion> readQuestions(SqliteDb &db)
{
    std::vector<PoolQuestion> questions;
    Statement query(db, QStringLiteral("SELECT GNumber, Question, A, B, C, D, answer FROM pool ORDER BY rowid"));
    while (query.step()) {
        QStringList fields;
        for (int i = 0; i < 7; ++i)
            fields << query.text(i);
        questions.push_back({fields.first().trimmed(), QuestionDigest(fields)});
    }
    return questions;
}

int makeLog(int rows)
{
    SqliteDb db(QString::fromLatin1(kPoolFileName), SqliteDb::Mode::ReadWrite);
    const std::vector<PoolQuestion> questions = readQuestions(db);
    if (questions.empty())
        return 1;
    std::mt19937 random(4242);
    const qint64 end = QDateTime::currentSecsSinceEpoch() - 86400;
    const qint64 start = end - 365 * 86400;
    std::vector<ProgressRow> log;
    log.reserve(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        const PoolQuestion &question = questions[random() % questions.size()];
        const unsigned kind = random() % 10; // quiz 6, drill 2, retry 1, exam 1 in ten
        const AnswerMode mode = kind < 6 ? AnswerMode::Quiz
                                : kind < 8 ? AnswerMode::Drill
                                : kind < 9 ? AnswerMode::Retry
                                           : AnswerMode::Exam;
        const qint64 at = start + (end - start) * i / rows;
        log.push_back({question.number, at, mode, random() % 4 != 0, question.digest});
    }
    ProgressLog::append(db, log);
    std::printf("INFO\tlog of %d rows written\n", rows);
    return 0;
}

int makeDailyLog(int rows)
{
    SqliteDb db(QString::fromLatin1(kPoolFileName), SqliteDb::Mode::ReadWrite);
    const std::vector<PoolQuestion> questions = readQuestions(db);
    if (questions.empty())
        return 1;
    std::mt19937 random(4243);
    const QDate first(1, 1, 1);
    const qint64 days = first.daysTo(QDate::currentDate().addDays(-1)) + 1;
    std::vector<ProgressRow> log;
    log.reserve(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        const PoolQuestion &question = questions[random() % questions.size()];
        const QDateTime at(first.addDays(i % days), QTime(10, 0), Qt::UTC);
        log.push_back({question.number, at.toSecsSinceEpoch(),
                       random() % 10 == 0 ? AnswerMode::Exam : AnswerMode::Quiz, random() % 4 != 0, question.digest});
    }
    ProgressLog::append(db, log);
    std::printf("INFO\tlog of %d rows written, one a day over %lld days\n", rows, static_cast<long long>(days));
    return 0;
}

// Study > Progress... until the window is on screen and painted.
double openProgressUs(frmMarro &form)
{
    return timeUs([&] {
        form.Study->mnuStudyProgress->trigger();
        QWindow *handle = form.Study->progressWindow()->windowHandle();
        while (!handle || !handle->isExposed()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            handle = form.Study->progressWindow()->windowHandle();
        }
        QCoreApplication::processEvents(); // the paint that follows the expose
    });
}

int progressFirst(frmMarro &form, const QString &label, int runs)
{
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        // A fresh session on its own connection: nothing of the log read yet, no window.
        form.Study->setStore(PoolStore::open(QString::fromLatin1(kPoolFileName)));
        const double cpuBefore = cpuUs();
        wall.push_back(openProgressUs(form));
        cpu.push_back(cpuUs() - cpuBefore);
    }
    report(label, "progress_first", wall);
    report(label, "progress_first_cpu", cpu);
    const StudyModel &model = form.Study->session()->model();
    std::printf("INFO\t%s\tquestions %zu\tdays %zu\n", qPrintable(label), model.questions().size(),
                model.history().size());
    return 0;
}

// The forecast at the student's pace for the largest element, its exam two and eight weeks ahead:
// the engine run on a copy of the memory, a session a day.
void measureForecast(StudyModel &model, const QString &label, int repeats)
{
    int largest = 0;
    size_t most = 0;
    for (size_t e = 0; e < model.elements().size(); ++e) {
        size_t count = 0;
        for (const int g : model.elements()[e].groups)
            count += model.groups()[size_t(g)].questions.size();
        if (count > most) {
            most = count;
            largest = static_cast<int>(e);
        }
    }
    for (const int days : {14, 56}) {
        model.setExamDate(largest, QDate::currentDate().addDays(days));
        std::vector<double> forecast;
        std::optional<ReadinessForecast> made;
        for (int i = 0; i < std::min(repeats, 20); ++i)
            forecast.push_back(timeUs([&] { made = model.forecast(largest); }));
        report(label, days == 14 ? "forecast_2weeks" : "forecast_8weeks", forecast);
        const QDate exam = QDate::currentDate().addDays(days);
        std::printf("INFO\t%s\tforecast for %zu questions, %d days: %s\n", qPrintable(label), most, days,
                    made ? qPrintable(ForecastLine(*made, exam)) : "none");
    }
    model.setExamDate(largest, QDate());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("make-log"))
        return makeLog(args.value(2).toInt());
    if (args.value(1) == QLatin1String("make-log-daily"))
        return makeDailyLog(args.value(2).toInt());
    const bool firstOnly = args.value(1) == QLatin1String("progress-first");
    const bool forecastOnly = args.value(1) == QLatin1String("forecast");
    const QStringList rest = firstOnly || forecastOnly ? args.mid(1) : args;
    const QString label = rest.value(1, QStringLiteral("pool"));
    const int repeats = std::max(1, rest.value(2, firstOnly ? QStringLiteral("9") : QStringLiteral("200")).toInt());

    BenchDialogs dialogs;
    Dialogs::install(&dialogs);
    SetEndProgramAction([] {});
    frmMarro form;
    if (!form.Start())
        return 1;
    if (firstOnly)
        return progressFirst(form, label, repeats);
    if (forecastOnly) {
        measureForecast(form.Study->session()->model(), label, repeats);
        return 0;
    }
    StudySession &session = *form.Study->session();
    const std::vector<PoolQuestion> questions = readQuestions(session.store().db());
    std::mt19937 random(12345);
    const auto anAnswer = [&] {
        const PoolQuestion &question = questions[random() % questions.size()];
        return ProgressRow{question.number, QDateTime::currentSecsSinceEpoch(), AnswerMode::Quiz, random() % 2 == 0,
                           question.digest};
    };

    // Reading the pool and the whole log, as the tool and the first opening of the window do.
    std::vector<double> load, loadCpu;
    for (int i = 0; i < 3; ++i) {
        const double cpuBefore = cpuUs();
        load.push_back(timeUs([&] { (void)StudyModel::load(session.store().db()); }));
        loadCpu.push_back(cpuUs() - cpuBefore);
    }
    report(label, "load", load);
    report(label, "load_cpu", loadCpu);

    // Study > Progress... until the window is on screen: the first time it reads the model, then
    // the trainer keeps it up to date and an opening only builds the window.
    std::vector<double> window, windowCpu;
    for (int i = 0; i < 6; ++i) {
        const double cpuBefore = cpuUs();
        window.push_back(timeUs([&] {
            form.Study->mnuStudyProgress->trigger();
            QWindow *handle = form.Study->progressWindow()->windowHandle();
            while (!handle || !handle->isExposed()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                handle = form.Study->progressWindow()->windowHandle();
            }
            QCoreApplication::processEvents(); // the paint that follows the expose
        }));
        windowCpu.push_back(cpuUs() - cpuBefore);
        form.Study->progressWindow()->hide();
    }
    report(label, "window_first", {window.front()});
    report(label, "window_first_cpu", {windowCpu.front()});
    report(label, "window", std::vector<double>(window.begin() + 1, window.end()));

    StudyModel &model = session.model();
    std::vector<double> readiness;
    for (int i = 0; i < repeats; ++i) {
        const ProgressRow row = anAnswer();
        readiness.push_back(timeUs([&] {
            model.apply(row);
            (void)model.probability(model.elementIndex(row.number.left(1)));
        }));
    }
    report(label, "readiness", readiness);

    std::vector<double> update;
    for (int i = 0; i < repeats; ++i) {
        const ProgressRow row = anAnswer();
        update.push_back(timeUs([&] {
            session.record({row});
            (void)session.model().probability(session.model().elementIndex(row.number.left(1)));
        }));
    }
    report(label, "update", update);

    measureForecast(model, label, repeats);
    std::printf("INFO\t%s\tquestions %zu\telements %zu\tdays %zu\tmessages %d\n", qPrintable(label),
                questions.size(), model.elements().size(), model.history().size(), dialogs.messages);
    Dialogs::install(nullptr);
    return 0;
}
