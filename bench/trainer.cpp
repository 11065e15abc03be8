// corvane-bench-trainer: times what the student does most, inside one trainer process on the
// pool of the working directory, the window never shown (so no painting is counted):
//   change  a record change through the navigation bar's next arrow, with all handlers
//   lookup  the cursor's find by number alone (RecordCursor::findFirst), hit and miss
//   find    Data1->FindFirst("GNumber", n): a hit moves there (a whole record change)
//   search  Command6 with a scripted input box, hit
//   topic   the topic jump, Combo1_DblClick
// Prints "RESULT <label>.<name> <median> us" lines and a few more quantiles.
//
//   corvane-bench-trainer LABEL [REPEATS] [--only NAME]

#include "data/datacontrol.h"
#include "pool/poolstore.h"
#include "pool/questionnumber.h"
#include "platform/dialogs.h"
#include "platform/runtime.h"
#include "trainer/frmmarro.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

using namespace corvane;

namespace {

// Answers every input box with the next scripted number and swallows message boxes.
class BenchDialogs : public Dialogs
{
public:
    void messageBox(const QString &) override { ++messages; }
    QString inputBox(const QString &) override { return answer; }
    bool questionBox(const QString &) override { return false; }
    QString answer;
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

void report(const QString &label, const char *name, const std::vector<double> &us)
{
    std::printf("RESULT\t%s.%s\t%.2f\tus\tq1 %.2f\tq3 %.2f\tp90 %.2f\tn %zu\n", qPrintable(label), name,
                quantile(us, 0.5), quantile(us, 0.25), quantile(us, 0.75), quantile(us, 0.9), us.size());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString label = args.value(1, QStringLiteral("pool"));
    int repeats = 2000;
    QString only;
    for (qsizetype i = 2; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--only") && i + 1 < args.size())
            only = args.at(++i);
        else
            repeats = std::max(1, args.at(i).toInt());
    }
    const auto wanted = [&](const char *name) { return only.isEmpty() || only == QLatin1String(name); };

    BenchDialogs dialogs;
    Dialogs::install(&dialogs);
    SetEndProgramAction([] {});

    frmMarro form;
    if (!form.Start())
        return 1;
    DataControl &data = *form.Data1;
    RecordCursor &cursor = data.cursor();
    const int count = cursor.count();
    if (count < 2)
        return 1;

    // The numbers in table order, read beside the trainer's own statements.
    std::vector<QString> numbers;
    {
        Statement query(cursor.store().db(), QStringLiteral("SELECT GNumber FROM pool ORDER BY rowid"));
        while (query.step())
            numbers.push_back(query.text(0));
    }
    std::mt19937 random(12345);
    const auto anyNumber = [&] { return numbers[random() % numbers.size()]; };

    if (wanted("change")) {
        // From spread starting points, so that a large pool is crossed from end to end.
        std::vector<double> us;
        const int blocks = std::min(20, count);
        const int perBlock = std::max(1, repeats / blocks);
        for (int b = 0; b < blocks; ++b) {
            data.FindFirst(QStringLiteral("GNumber"), numbers[static_cast<size_t>(
                                                          static_cast<long long>(b) * count / blocks)]);
            for (int i = 0; i < perBlock; ++i) {
                if (cursor.index() >= count - 1)
                    data.MoveFirst(); // the arrow stays on the last record; start over, untimed
                us.push_back(timeUs([&] { data.nextButton()->click(); }));
            }
        }
        report(label, "change", us);
    }

    if (wanted("lookup")) {
        std::vector<double> hit, miss;
        const int field = 0; // GNumber
        for (int i = 0; i < repeats; ++i) {
            const QString number = anyNumber();
            hit.push_back(timeUs([&] { (void)cursor.findFirst(field, number); }));
            const QString absent = QStringLiteral("X") + number.mid(1);
            miss.push_back(timeUs([&] { (void)cursor.findFirst(field, absent); }));
        }
        report(label, "lookup_hit", hit);
        report(label, "lookup_miss", miss);
    }

    if (wanted("find")) {
        std::vector<double> hit, miss;
        for (int i = 0; i < repeats; ++i) {
            const QString number = anyNumber();
            hit.push_back(timeUs([&] { data.FindFirst(QStringLiteral("GNumber"), number); }));
            const QString absent = QStringLiteral("X") + number.mid(1);
            miss.push_back(timeUs([&] { data.FindFirst(QStringLiteral("GNumber"), absent); }));
        }
        report(label, "find_hit", hit);
        report(label, "find_miss", miss);
    }

    if (wanted("search")) {
        std::vector<double> us;
        for (int i = 0; i < repeats; ++i) {
            dialogs.answer = anyNumber();
            us.push_back(timeUs([&] { form.Command6->click(); }));
        }
        report(label, "search", us);
    }

    if (wanted("topic")) {
        // The jump goes to the first question of a topic of the current question's pool.
        std::vector<double> us;
        const QStringList topics = OfferedTopics();
        for (int i = 0; i < repeats; ++i) {
            data.FindFirst(QStringLiteral("GNumber"), anyNumber());
            form.Combo1->setEditText(topics.at(static_cast<qsizetype>(random() % topics.size())));
            us.push_back(timeUs([&] { form.Combo1_DblClick(); }));
        }
        report(label, "topic", us);
    }

    std::printf("INFO\t%s\tquestions %d\tmessages %d\n", qPrintable(label), count, dialogs.messages);
    Dialogs::install(nullptr);
    return 0;
}
