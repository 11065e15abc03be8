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
#include "study/studymodel.h"
#include "study/studysession.h"
#include "support/trainerfixture.h"
#include "trainer/trainerstudy.h"

#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QCategoryAxis>
#include <QGraphicsTextItem>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineSeries>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

#include <sqlite3.h>

#include <cmath>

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

QCategoryAxis *daysAxis(ProgressWindow *progress)
{
    auto *view = qobject_cast<QChartView *>(progress->chart);
    return view ? qobject_cast<QCategoryAxis *>(view->chart()->axes(Qt::Horizontal).value(0)) : nullptr;
}

QDate dayOf(qreal x)
{
    return QDate::fromJulianDay(qRound64(x));
}

// WCAG's relative luminance and contrast ratio.
double luminance(QColor colour)
{
    auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The least contrast between a part's text and its background: the backgrounds are the colours
// of the rows above and below the text, the text the colour in between that differs most from
// them.
double textContrast(const QImage &image, int from, int to)
{
    QList<QColor> backgrounds;
    for (int x = from; x < to; ++x) {
        for (int y : {3, 4, image.height() - 5, image.height() - 4})
            backgrounds << image.pixelColor(x, y);
    }
    double least = 21;
    QColor text;
    double most = 0;
    for (int x = from; x < to; ++x) {
        for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
            const QColor pixel = image.pixelColor(x, y);
            const double farthest = contrast(pixel, backgrounds.first());
            if (farthest > most) {
                most = farthest;
                text = pixel;
            }
        }
    }
    for (const QColor &background : backgrounds)
        least = std::min(least, contrast(text, background));
    return least;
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
    void chartLabelDays_data();
    void chartLabelDays();
    void chartAxis_data();
    void chartAxis();
    void chartKeepsDaysGone();
    void barText_data();
    void barText();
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
             QString("Technician (T): %1% likely to pass on %2 if you stopped today; 0 of 4 questions known; 2 of 2 needed")
                 .arg(guide.readiness("T").percent)
                 .arg(iso(tomorrow)));
    QCOMPARE(progress->meanings[0]->text(), QString("If you stopped today: your chance of passing an exam drawn on %1 from what you know "
                                                    "now, allowing for forgetting and lucky guesses.")
                                                .arg(iso(tomorrow)));
    QCOMPARE(progress->summaries[1]->accessibleName(),
             QString("Pool N (N): %1% likely to pass today; 0 of 4 questions known; 2 of 2 needed").arg(guide.readiness("N").percent));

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
    // The same chance as the summary line's: the one figure of the window.
    const QRegularExpression line(QStringLiteral("^At 3 answers a day: (\\d+)% likely to pass on %1[.;]")
                                      .arg(exam.toString(Qt::ISODate)));
    const QRegularExpressionMatch match = line.match(forecast->text());
    QVERIFY2(match.hasMatch(), qPrintable(forecast->text()));
    QVERIFY2(progress->summaries[0]->text().startsWith(match.captured(1) + "% likely to pass on "),
             qPrintable(progress->summaries[0]->text()));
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
        history.push_back({i % 2 ? QDate() : QDate(0, 1, 1).addDays(i), {0}, {0.0}});
    const QDate start(1, 1, 1);
    for (int i = 0; i < days; ++i)
        history.push_back({start.addDays(i), {i % 101}, {double(i % 36)}});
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
    QCOMPARE(series.size(), 2); // the element's and its pass mark
    const QList<QPointF> points = static_cast<QLineSeries *>(series[0])->points();
    QVERIFY2(points.size() <= 400 && points.size() > 300, qPrintable(QString::number(points.size())));
    QCategoryAxis *axis = daysAxis(progress);
    QVERIFY(axis);
    QVERIFY2(dayOf(axis->min()).year() >= 1, qPrintable(dayOf(axis->min()).toString(Qt::ISODate)));
    QVERIFY(dayOf(axis->min()) < QDate(5, 1, 1));
    QVERIFY(dayOf(axis->max()) >= start.addDays(999));
    // Few labels over the thousand days, each a date of year 1 or later.
    const QStringList labels = axis->categoriesLabels();
    QVERIFY2(labels.size() >= 2 && labels.size() <= int(ProgressWindow::kMaxChartLabels), qPrintable(labels.join(' ')));
    for (const QString &label : labels)
        QVERIFY2(QDate::fromString(label, Qt::ISODate).year() >= 1, qPrintable(label));
}

void TestProgressWindow::chartLabelDays_data()
{
    QTest::addColumn<QList<int>>("days"); // offsets from a first day
    QTest::addColumn<QList<int>>("named"); // indices
    QTest::newRow("none") << QList<int>{} << QList<int>{};
    QTest::newRow("one") << QList<int>{0} << QList<int>{0};
    QTest::newRow("six days in a row, all") << QList<int>{0, 1, 2, 3, 4, 5} << QList<int>{0, 1, 2, 3, 4, 5};
    QTest::newRow("seven over ten days, two days apart")
        << QList<int>{0, 2, 3, 7, 8, 9, 10} << QList<int>{0, 1, 3, 6};
    QTest::newRow("eleven in a row, every other")
        << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << QList<int>{0, 2, 4, 6, 8, 10};
    QTest::newRow("the last near one named before it")
        << QList<int>{0, 10, 20, 30, 40, 50, 55, 58, 60} << QList<int>{0, 1, 2, 3, 4, 5, 8};
    QTest::newRow("a cluster and a far day") << QList<int>{0, 1, 2, 3, 600} << QList<int>{0, 4};
    QTest::newRow("seven days in a row, every other") << QList<int>{0, 1, 2, 3, 4, 5, 6} << QList<int>{0, 2, 4, 6};
}

void TestProgressWindow::chartLabelDays()
{
    QFETCH(QList<int>, days);
    QFETCH(QList<int>, named);
    std::vector<QDate> dates;
    for (int offset : days)
        dates.push_back(QDate(2027, 1, 1).addDays(offset));
    QList<int> found;
    for (size_t i : ChartLabelDays(dates, ProgressWindow::kMaxChartLabels))
        found << int(i);
    QCOMPARE(found, named);
}

// The chart's day axis: nothing but "No answers yet." before any answer; else a label per day
// named, each right under the points of its day, every point on its own day.
void TestProgressWindow::chartAxis_data()
{
    QTest::addColumn<QList<int>>("days"); // days with answers, days before today
    QTest::addColumn<QStringList>("labels"); // as days before today
    QTest::newRow("no answers") << QList<int>{} << QStringList{};
    QTest::newRow("one day") << QList<int>{3} << QStringList{"3"};
    QTest::newRow("six days in a row") << QList<int>{6, 5, 4, 3, 2, 1} << QStringList{"6", "5", "4", "3", "2", "1"};
    QTest::newRow("days with gaps, one too near to name") << QList<int>{9, 8, 5, 1} << QStringList{"9", "5", "1"};
}

void TestProgressWindow::chartAxis()
{
    QFETCH(QList<int>, days);
    QFETCH(QStringList, labels);
    TrainerFixture t;
    std::vector<ProgressRow> rows;
    for (int before : days) {
        const QDateTime at(QDate::currentDate().addDays(-before), QTime(12, 0));
        rows.push_back({"T0A01", at.toSecsSinceEpoch(), AnswerMode::Quiz, before % 2 == 0, digestOf("T0A01")});
    }
    ProgressLog::append(t.pool.store()->db(), rows);
    ProgressWindow *progress = openProgress(t);
    QVERIFY(QTest::qWaitForWindowExposed(progress));
    auto *view = qobject_cast<QChartView *>(progress->chart);
    QVERIFY(view);
    QChart *chart = view->chart();
    QCategoryAxis *axis = daysAxis(progress);
    QVERIFY(axis);
    QList<QGraphicsTextItem *> texts;
    QGraphicsSimpleTextItem *empty = nullptr;
    for (QGraphicsItem *item : view->scene()->items()) {
        if (auto *text = dynamic_cast<QGraphicsTextItem *>(item); text && text->isVisible())
            texts << text;
        if (auto *simple = dynamic_cast<QGraphicsSimpleTextItem *>(item); simple && simple->text() == "No answers yet.")
            empty = simple;
    }
    if (days.isEmpty()) {
        QVERIFY(empty && empty->isVisible());
        QCOMPARE(view->accessibleDescription(), QString("No answers yet."));
        for (QAbstractAxis *shown : chart->axes())
            QVERIFY(!shown->isVisible());
        // No date anywhere, the epoch least of all.
        for (QGraphicsTextItem *text : texts)
            QVERIFY2(!text->toPlainText().contains(QRegularExpression("\\d{4}-\\d{2}-\\d{2}")), qPrintable(text->toPlainText()));
        return;
    }
    QVERIFY(!empty || !empty->isVisible());
    QStringList expected;
    for (const QString &before : labels)
        expected << QDate::currentDate().addDays(-before.toInt()).toString(Qt::ISODate);
    QCOMPARE(axis->categoriesLabels(), expected);
    for (const QString &label : expected)
        QCOMPARE(dayOf(axis->endValue(label)), QDate::fromString(label, Qt::ISODate));
    // Every point on a day with answers; each labelled day's point right above its label.
    auto *series = static_cast<QLineSeries *>(chart->series().value(0));
    QVERIFY(series);
    QCOMPARE(series->count(), days.size());
    // The right answers expected, under the scale's top, and the pass mark as a line across it.
    auto *scale = qobject_cast<QValueAxis *>(chart->axes(Qt::Vertical).value(0));
    QVERIFY(scale);
    QCOMPARE(scale->min(), 0.0);
    QList<QLineSeries *> marks;
    for (QAbstractSeries *shown : chart->series()) {
        if (shown->name().contains("pass mark"))
            marks << static_cast<QLineSeries *>(shown);
    }
    QVERIFY(!marks.isEmpty());
    for (QLineSeries *mark : marks) {
        const int passMark = QRegularExpression("\\((\\d+)\\)$").match(mark->name()).captured(1).toInt();
        QVERIFY2(passMark > 0 && passMark <= scale->max(), qPrintable(mark->name()));
        QCOMPARE(mark->count(), 2);
        QCOMPARE(mark->at(0).y(), qreal(passMark));
        QCOMPARE(mark->at(0).x(), axis->min());
        QCOMPARE(mark->at(1).x(), axis->max());
    }
    for (const QPointF &point : series->points())
        QVERIFY2(point.y() > 0 && point.y() <= scale->max(), qPrintable(QString::number(point.y())));
    // The last day's point: the score on an exam drawn at that day's end (no answers since).
    const StudyModel &model = t.form->Study->session()->model();
    const QDate lastDay = QDate::currentDate().addDays(-*std::min_element(days.begin(), days.end()));
    const qint64 dayEnd = QDateTime(lastDay.addDays(1), QTime(0, 0)).toSecsSinceEpoch();
    QVERIFY(qAbs(series->points().back().y() - model.expectedScoreAt(model.elementIndex("T"), dayEnd).expected) < 1e-9);
    for (const QPointF &point : series->points()) {
        const QDate day = dayOf(point.x());
        QCOMPARE(point.x(), qreal(day.toJulianDay()));
        QVERIFY(days.contains(int(day.daysTo(QDate::currentDate()))));
        const QString label = day.toString(Qt::ISODate);
        if (!expected.contains(label))
            continue;
        const auto drawn = std::find_if(texts.begin(), texts.end(),
                                        [&](QGraphicsTextItem *text) { return text->toPlainText() == label; });
        QVERIFY2(drawn != texts.end(), qPrintable(label + " is not drawn"));
        const qreal labelCentre = (*drawn)->mapToScene((*drawn)->boundingRect().center()).x();
        const qreal pointX = chart->mapToScene(chart->mapToPosition(point, series)).x();
        QVERIFY2(qAbs(labelCentre - pointX) <= 2, qPrintable(QStringLiteral("%1: label at %2, point at %3")
                                                                  .arg(label).arg(labelCentre).arg(pointX)));
    }
}

// A bar's text reads over both its parts: a contrast of 4.5:1 or more, the text straddling them.
void TestProgressWindow::barText_data()
{
    QTest::addColumn<int>("known");
    QTest::addColumn<int>("total");
    QTest::newRow("10 of 23") << 10 << 23;
    QTest::newRow("11 of 23") << 11 << 23;
    QTest::newRow("12 of 23") << 12 << 23;
}

void TestProgressWindow::barText()
{
    QFETCH(int, known);
    QFETCH(int, total);
    QWidget window;
    auto *bar = new QProgressBar(&window);
    ReadableBar(bar);
    bar->setRange(0, total);
    bar->setValue(known);
    bar->setFormat(QStringLiteral("%1 of %2 known").arg(known).arg(total));
    bar->setGeometry(0, 0, 260, 24);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage image = bar->grab().toImage();
    const int edge = bar->width() * known / total;
    const double filled = textContrast(image, edge - 40, edge - 2);
    const double empty = textContrast(image, edge + 2, edge + 40);
    QVERIFY2(filled >= 4.5, qPrintable(QString::number(filled)));
    QVERIFY2(empty >= 4.5, qPrintable(QString::number(empty)));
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

void TestProgressWindow::chartKeepsDaysGone()
{
    // 35 groups of one question, 26 needed; a few right answers on three days. The scale fits the
    // points and the pass mark, not 0 to 35; an answer another program dates two days back would
    // move that day's point: the chart keeps it as drawn and says so under it.
    TrainerFixture t;
    QStringList numbers;
    for (int g = 0; g < 35; ++g) {
        numbers << QStringLiteral("T%1%2%3").arg(g / 10).arg(QChar('A' + g % 10)).arg(QStringLiteral("01"));
        t.pool.question(numbers.back(), "1");
    }
    std::vector<ProgressRow> rows;
    for (int i = 0; i < 6; ++i) {
        const QDateTime at(QDate::currentDate().addDays(-(i / 2) - 1), QTime(12, i));
        rows.push_back({numbers[i], at.toSecsSinceEpoch(), AnswerMode::Learn, true, digestOf(numbers[i])});
    }
    ProgressLog::append(t.pool.store()->db(), rows);
    frmMarro &form = t.start();
    form.Study->mnuStudyProgress->trigger();
    ProgressWindow *progress = form.Study->progressWindow();
    QVERIFY(QTest::qWaitForWindowExposed(progress));
    auto *view = qobject_cast<QChartView *>(progress->chart);
    QVERIFY(view);
    const QList<QAbstractAxis *> vertical = view->chart()->axes(Qt::Vertical);
    QVERIFY(!vertical.isEmpty());
    auto *scale = static_cast<QValueAxis *>(vertical.front());
    QVERIFY2(scale->min() > 0 && scale->max() <= 30 && scale->max() >= 26,
             qPrintable(QStringLiteral("%1 %2").arg(scale->min()).arg(scale->max())));
    auto *series = static_cast<QLineSeries *>(view->chart()->series().value(0));
    const QList<QPointF> before = series->points();
    QCOMPARE(before.size(), 3);
    QVERIFY(!progress->chartNote->isVisible());

    // Twenty more right answers, dated two days back, from another program.
    std::vector<ProgressRow> late;
    for (int i = 6; i < 26; ++i) {
        const QDateTime at(QDate::currentDate().addDays(-2), QTime(13, i));
        late.push_back({numbers[i], at.toSecsSinceEpoch(), AnswerMode::Learn, true, digestOf(numbers[i])});
    }
    ProgressLog::append(t.pool.reopen()->db(), late);
    progress->show(form.Study->session()->reloadModel());
    const QList<QPointF> after = series->points();
    QCOMPARE(after.size(), 3);
    QCOMPARE(after.at(0), before.at(0));
    QCOMPARE(after.at(1), before.at(1)); // two days back, as drawn
    QVERIFY(progress->chartNote->isVisible());
    QVERIFY(progress->chartNote->text().startsWith("Days gone are drawn as they stood"));
}

QTEST_MAIN(TestProgressWindow)
#include "tst_progresswindow.moc"
