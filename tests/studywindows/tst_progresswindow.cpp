// The progress window: an exam date per element, stored at once, a past one refused, never
// rebuilt while it is edited; what the readiness means; the forecast at the student's pace; a
// chart of at most 400 days that never shows a day before year 1; without its chart plugin, the
// window with a word in the chart's place.

#include "data/datacontrol.h"
#include "support/logtime.h"
#include "pool/progresstable.h"
#include "pool/optionaltables.h"
#include "pool/sqlite.h"
#include "studywindows/examdateedit.h"
#include "study/progresslog.h"
#include "studywindows/progresswindow.h"
#include "study/studyguide.h"
#include "support/trainerfixture.h"
#include "trainer/trainerstudy.h"

#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QDateTimeAxis>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineSeries>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace corvane;
using corvane::test::TrainerFixture;

namespace {

QString digestOf(const QString &number)
{
    return QuestionDigest({number, "q of " + number, "A of " + number, "B of " + number, "C of " + number,
                           "D of " + number, "1"});
}

// Elements T and N, two groups of two questions each; every answer is A.
ProgressWindow *openProgress(TrainerFixture &t)
{
    for (const char *number : {"T0A01", "T0A02", "T0B01", "T0B02", "N0A01", "N0A02", "N0B01", "N0B02"})
        t.pool.question(number, "1");
    frmMarro &form = t.start();
    form.Study->mnuStudyProgress->trigger();
    return form.Study->progressWindow();
}

std::map<QString, QString> storedDates(const TrainerFixture &t)
{
    std::map<QString, QString> dates;
    for (const ExamDateRow &row : ReadExamDates(t.pool.reopen()->db()))
        dates[row.element] = row.date;
    return dates;
}

QString iso(const QDate &date)
{
    return date.toString(Qt::ISODate);
}

// Types a date into the field section by section, each typed over as a student selects it.
void typeDate(ExamDateEdit *field, const QDate &date)
{
    const std::pair<QDateTimeEdit::Section, QString> sections[] = {
        {QDateTimeEdit::YearSection, date.toString("yyyy")},
        {QDateTimeEdit::MonthSection, date.toString("MM")},
        {QDateTimeEdit::DaySection, date.toString("dd")}};
    for (const auto &[section, digits] : sections) {
        field->setSelectedSection(section);
        QTest::keyClicks(field, digits);
    }
}

QDateTimeAxis *daysAxis(ProgressWindow *progress)
{
    auto *view = qobject_cast<QChartView *>(progress->chart);
    return view ? qobject_cast<QDateTimeAxis *>(view->chart()->axes(Qt::Horizontal).value(0)) : nullptr;
}

} // namespace

class TestProgressWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void examDateByKeys();
    void pastDateRefused();
    void dateThatCannotBeStored();
    void notRebuiltWhileEditing();
    void forecastAtThePace();
    void chartDays_data();
    void chartDays();
    void longLogChart();
    void chartUnavailable_data();
    void chartUnavailable();
};

void TestProgressWindow::examDateByKeys()
{
    TrainerFixture t;
    ProgressWindow *progress = openProgress(t);
    QVERIFY(QTest::qWaitForWindowActive(progress));
    QCOMPARE(progress->examDates.size(), size_t(2));
    ExamDateEdit *date = progress->examDates[0];
    QCOMPARE(date->accessibleName(), QString("Exam date, Technician"));
    QCOMPARE(progress->examDates[1]->accessibleName(), QString("Exam date, Pool N"));
    // No exam date at first.
    QCOMPARE(date->text(), QString("No exam date"));
    QVERIFY(!date->examDate().isValid());
    QCOMPARE(progress->meanings[0]->text(), QString("Your chance of passing an exam drawn today from what you know "
                                                    "now, allowing for lucky guesses."));

    // Up: today, and a day later; each stored at once.
    date->setFocus();
    QTest::keyClick(date, Qt::Key_Up);
    QCOMPARE(storedDates(t), (std::map<QString, QString>{{"T", iso(QDate::currentDate())}}));
    QTest::keyClick(date, Qt::Key_Up);
    const QDate tomorrow = QDate::currentDate().addDays(1);
    QCOMPARE(storedDates(t), (std::map<QString, QString>{{"T", iso(tomorrow)}}));
    StudyGuide &guide = *t.form->Study->guide();
    QCOMPARE(guide.readiness("T").examDate, tomorrow);
    QCOMPARE(progress->summaries[0]->accessibleName(),
             QString("Technician (T): %1% ready on %2; 0 of 4 questions known; 2 of 2 needed")
                 .arg(guide.readiness("T").percent)
                 .arg(iso(tomorrow)));
    QCOMPARE(progress->meanings[0]->text(), QString("Your chance of passing an exam drawn on %1 from what you know "
                                                    "now, allowing for forgetting and lucky guesses.")
                                                .arg(iso(tomorrow)));
    QCOMPARE(progress->summaries[1]->accessibleName(),
             QString("Pool N (N): %1% ready; 0 of 4 questions known; 2 of 2 needed").arg(guide.readiness("N").percent));

    // A typed date is stored when the typing is finished.
    typeDate(date, QDate(2099, 5, 17));
    QCOMPARE(date->text(), QString("2099-05-17"));
    QCOMPARE(storedDates(t).at("T"), iso(tomorrow));
    QTest::keyClick(date, Qt::Key_Return);
    QCOMPARE(storedDates(t), (std::map<QString, QString>{{"T", "2099-05-17"}}));
    QCOMPARE(date->examDate(), QDate(2099, 5, 17));

    // A date typed and left by closing the window is kept too (hidden: the window is the last).
    typeDate(date, QDate(2098, 2, 3));
    progress->hide();
    QCOMPARE(storedDates(t), (std::map<QString, QString>{{"T", "2098-02-03"}}));
    t.form->Study->mnuStudyProgress->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(progress));
    QCOMPARE(date->examDate(), QDate(2098, 2, 3));

    // Down past today: no exam date again.
    date->setExamDate(tomorrow);
    date->setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(date, Qt::Key_Down);
    QTest::keyClick(date, Qt::Key_Down);
    QCOMPARE(date->text(), QString("No exam date"));
    QVERIFY(storedDates(t).empty());
    QVERIFY(progress->meanings[0]->text().contains("drawn today"));
    QVERIFY(t.dialogs.messages.isEmpty());
}

void TestProgressWindow::pastDateRefused()
{
    TrainerFixture t;
    ProgressWindow *progress = openProgress(t);
    QVERIFY(QTest::qWaitForWindowActive(progress));
    const QDate later = QDate::currentDate().addDays(20);
    t.form->Study->guide()->setExamDate("N", later);
    ExamDateEdit *date = progress->examDates[1];
    date->setExamDate(later);
    date->setFocus();
    const QDate past = QDate::currentDate().addDays(-3);
    typeDate(date, past);
    QCOMPARE(date->text(), iso(past));
    QTest::keyClick(date, Qt::Key_Return);
    QCOMPARE(t.dialogs.messages,
             QStringList({QString("The exam date %1 is before today. Choose today or a later day, or \"No exam date\".")
                              .arg(iso(past))}));
    // Nothing stored; the field shows the date that is.
    QCOMPARE(storedDates(t), (std::map<QString, QString>{{"N", iso(later)}}));
    QCOMPARE(date->examDate(), later);
}

void TestProgressWindow::dateThatCannotBeStored()
{
    TrainerFixture t;
    ProgressWindow *progress = openProgress(t);
    QVERIFY(QTest::qWaitForWindowActive(progress));
    // Another program holds the pool for writing.
    SqliteDb other(t.pool.path(), SqliteDb::Mode::ReadWrite);
    other.exec("BEGIN IMMEDIATE");
    sqlite3_busy_timeout(t.pool.store()->db().handle(), 10);
    ExamDateEdit *date = progress->examDates[0];
    date->setFocus();
    QTest::keyClick(date, Qt::Key_Up);
    other.exec("ROLLBACK");
    QCOMPARE(t.dialogs.messages.size(), 1);
    QVERIFY2(t.dialogs.messages.first().startsWith("The exam date cannot be stored: "),
             qPrintable(t.dialogs.messages.first()));
    QVERIFY(!date->examDate().isValid());
    QVERIFY(storedDates(t).empty());
}

void TestProgressWindow::notRebuiltWhileEditing()
{
    TrainerFixture t;
    ProgressWindow *progress = openProgress(t);
    QVERIFY(QTest::qWaitForWindowActive(progress));
    ExamDateEdit *date = progress->examDates[0];
    QLabel *summary = progress->summaries[0];
    date->setFocus();
    QTest::keyClick(date, Qt::Key_Up);
    QTest::keyClick(date, Qt::Key_Up);
    // Half typed: the year section now reads differently.
    QTest::keyClick(date, Qt::Key_Home);
    QTest::keyClicks(date, "20");
    const QString typed = date->text();

    // An answer in the trainer updates the window around the field.
    frmMarro &form = *t.form;
    form.Data1->FindFirst("GNumber", "T0A01");
    form.Label8_Click();
    QCOMPARE(progress->examDates[0], date);
    QCOMPARE(progress->summaries[0], summary);
    QVERIFY(date->hasFocus());
    QCOMPARE(date->text(), typed);
    QVERIFY2(summary->accessibleName().contains("1 of 4 questions known"), qPrintable(summary->accessibleName()));
}

void TestProgressWindow::forecastAtThePace()
{
    // Three answers yesterday: with an exam date, where three a day lead; without one, nothing.
    TrainerFixture t;
    std::vector<ProgressRow> rows;
    const QDateTime yesterday = QDateTime::currentDateTimeUtc().addDays(-1);
    for (const char *number : {"T0A01", "T0B01", "T0A02"})
        rows.push_back({number, yesterday.toSecsSinceEpoch(), AnswerMode::Learn, false, digestOf(number)});
    ProgressLog::append(t.pool.store()->db(), rows);
    ProgressWindow *progress = openProgress(t);
    QVERIFY(QTest::qWaitForWindowExposed(progress));
    QCOMPARE(progress->forecasts.size(), size_t(2));
    QVERIFY(!progress->forecasts[0]->isVisible());

    const QDate exam = QDate::currentDate().addDays(10);
    t.form->Study->guide()->setExamDate("T", exam);
    QLabel *forecast = progress->forecasts[0];
    QVERIFY(forecast->isVisible());
    const QRegularExpression line(QStringLiteral("At 3 answers a day: 95% ready around (\\d{4}-\\d{2}-\\d{2})\\."));
    const QRegularExpressionMatch match = line.match(forecast->text());
    QVERIFY2(match.hasMatch(), qPrintable(forecast->text()));
    const QDate around = QDate::fromString(match.captured(1), Qt::ISODate);
    QVERIFY(around >= QDate::currentDate() && around < exam);
    QCOMPARE(forecast->accessibleName(), forecast->text());
    QVERIFY(!progress->forecasts[1]->isVisible()); // N has no exam date

    t.form->Study->guide()->setExamDate("T", QDate());
    QVERIFY(!forecast->isVisible());
}

void TestProgressWindow::chartDays_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("malformed"); // days of year 0 and invalid days before them
    QTest::addColumn<int>("shown");
    QTest::newRow("none") << 0 << 0 << 0;
    QTest::newRow("one") << 1 << 0 << 1;
    QTest::newRow("all 400") << 400 << 0 << 400;
    QTest::newRow("401 thinned") << 401 << 0 << 400;
    QTest::newRow("a million thinned") << 1000000 << 0 << 400;
    QTest::newRow("malformed left out") << 10 << 3 << 10;
    QTest::newRow("only malformed") << 0 << 2 << 0;
}

void TestProgressWindow::chartDays()
{
    QFETCH(int, days);
    QFETCH(int, malformed);
    QFETCH(int, shown);
    std::vector<HistoryPoint> history;
    for (int i = 0; i < malformed; ++i)
        history.push_back({i % 2 ? QDate() : QDate(0, 1, 1).addDays(i), {0}});
    const QDate start(1, 1, 1);
    for (int i = 0; i < days; ++i)
        history.push_back({start.addDays(i), {i % 101}});
    const std::vector<size_t> kept = ChartDays(history, ProgressWindow::kMaxChartDays);
    QCOMPARE(int(kept.size()), shown);
    for (size_t i = 0; i < kept.size(); ++i) {
        QVERIFY(history[kept[i]].day.isValid() && history[kept[i]].day.year() >= 1);
        if (i > 0)
            QVERIFY(kept[i] > kept[i - 1]);
    }
    if (shown > 0) {
        QCOMPARE(kept.front(), size_t(malformed));
        QCOMPARE(kept.back(), history.size() - 1);
    }
}

void TestProgressWindow::longLogChart()
{
    qputenv("TZ", "UTC");
    TrainerFixture t;
    t.pool.question("N0A01", "1").question("N0B01", "1");
    // A thousand days of one answer each from year 1 on, and a row of a year 0 that no calendar
    // the chart uses can name.
    AppendProgress(t.pool.store()->db(), {{"N0A01", "0000-06-01T10:00:00Z", "quiz", true, digestOf("N0A01")}});
    std::vector<ProgressRow> rows;
    const QDate start(1, 1, 1);
    for (int i = 0; i < 1000; ++i) {
        rows.push_back({i % 2 ? "N0A01" : "N0B01", QDateTime(start.addDays(i), QTime(10, 0), Qt::UTC).toSecsSinceEpoch(),
                        AnswerMode::Quiz, i % 3 != 0, digestOf(i % 2 ? "N0A01" : "N0B01")});
    }
    ProgressLog::append(t.pool.store()->db(), rows);
    frmMarro &form = t.start();
    form.Study->mnuStudyProgress->trigger();
    ProgressWindow *progress = form.Study->progressWindow();
    auto *view = qobject_cast<QChartView *>(progress->chart);
    QVERIFY(view);
    const QList<QAbstractSeries *> series = view->chart()->series();
    QCOMPARE(series.size(), 1);
    const QList<QPointF> points = static_cast<QLineSeries *>(series[0])->points();
    QVERIFY2(points.size() <= 400 && points.size() > 300, qPrintable(QString::number(points.size())));
    QDateTimeAxis *axis = daysAxis(progress);
    QVERIFY(axis);
    QVERIFY2(axis->min().date().year() >= 1, qPrintable(axis->min().toString(Qt::ISODate)));
    QVERIFY(axis->min().date() < QDate(5, 1, 1));
    QVERIFY(axis->max().date() >= start.addDays(999));
}

void TestProgressWindow::chartUnavailable_data()
{
    // What lies in the one folder where the plugin is looked for (the test program's own folder
    // and lib/corvane/plugins beside it hold none).
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("reason");
    // %1: the folder.
    QTest::newRow("nothing") << QString() << "its plugin (corvane_chart) is in none of %1, ";
    QTest::newRow("not a library") << "text" << "%1/libcorvane_chart.so";
    QTest::newRow("another plugin") << "gif" << "%1/libcorvane_chart.so is not the chart of this version of Corvane";
}

void TestProgressWindow::chartUnavailable()
{
    QFETCH(QString, content);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString plugin = folder.filePath("libcorvane_chart.so");
    if (content == "text") {
        QFile file(plugin);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a library\n");
    } else if (content == "gif") {
        // A Qt plugin, but of Qt's image formats.
        const QString gif = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/imageformats/libqgif.so";
        if (!QFile::exists(gif))
            QSKIP("Qt's GIF plugin is not installed");
        QVERIFY(QFile::copy(gif, plugin));
    }
    const bool wasSet = qEnvironmentVariableIsSet("CORVANE_PLUGIN_PATH");
    const QByteArray was = qgetenv("CORVANE_PLUGIN_PATH");
    qputenv("CORVANE_PLUGIN_PATH", folder.path().toLocal8Bit());
    const auto restore = qScopeGuard([&] {
        if (wasSet)
            qputenv("CORVANE_PLUGIN_PATH", was);
        else
            qunsetenv("CORVANE_PLUGIN_PATH");
    });

    TrainerFixture t;
    ProgressWindow *progress = openProgress(t);
    QVERIFY(progress && progress->isVisible());
    QVERIFY(!qobject_cast<QChartView *>(progress->chart));
    auto *label = qobject_cast<QLabel *>(progress->chart);
    QVERIFY(label);
    QVERIFY(label->isVisible());
    QVERIFY2(label->text().startsWith("The chart of readiness over time is unavailable: "), qPrintable(label->text()));
    QVERIFY2(label->text().contains(reason.arg(folder.path())), qPrintable(label->text()));
    QCOMPARE(label->accessibleName(), QString("Readiness over time"));
    // The rest of the window as ever, and kept up to date.
    QCOMPARE(progress->summaries.size(), size_t(2));
    QCOMPARE(progress->bars.size(), size_t(2));
    t.form->Data1->FindFirst("GNumber", "N0A01");
    t.form->Label8_Click();
    QCOMPARE(progress->bars[1]->value(), 1);
    QCOMPARE(progress->chart, label);
}

QTEST_MAIN(TestProgressWindow)
#include "tst_progresswindow.moc"
