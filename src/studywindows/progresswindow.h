#pragma once

#include "study/studymodel.h"

#include <QDate>
#include <QStringList>
#include <QWidget>

#include <map>

#include <optional>
#include <vector>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace corvane {

class ExamDateEdit;
class ReadinessChart;
class StudyGuide;

// The days of a readiness history that a chart shows: those with a real date (year 1 or later),
// thinned evenly to at most `most`, the first and the last always among them. Indices into
// `history`, in order.
std::vector<size_t> ChartDays(const std::vector<HistoryPoint> &history, size_t most);

// Colours a bar so that its text ("10 of 23 known") reads at a contrast of at least 4.5:1 over
// both its filled and its empty part.
void ReadableBar(QProgressBar *bar);

// The days of a chart (in order, distinct) that its axis, a day longer at either end, names:
// the first and the last, and between them days at least a `most`-th of the axis apart, so that
// at most `most` labels (when `most` is at least 2) share it and never crowd. Indices into
// `days`, in order.
std::vector<size_t> ChartLabelDays(const std::vector<QDate> &days, size_t most);

// Where the student stands: per element the readiness, the exam date it is for, what it means,
// and a bar per subelement; and the readiness over time, one point per local calendar day with
// answers.
class ProgressWindow : public QWidget
{
    Q_OBJECT
public:
    // Without a guide the window shows no exam dates.
    explicit ProgressWindow(StudyGuide *guide = nullptr, QWidget *parent = nullptr);

    // Shows the model as it is now. The window is built once for the pool's elements and then
    // updated in place: a field being edited stays as it is.
    void show(const StudyModel &model);
    using QWidget::show;

    static constexpr size_t kMaxChartDays = 400;
    static constexpr size_t kMaxChartLabels = 7;

    std::vector<QLabel *> summaries;      // one per element
    std::vector<ExamDateEdit *> examDates; // one per element, with a guide
    std::vector<QLabel *> meanings;       // one per element: what the readiness means
    // One per element: the readiness ahead at the student's pace, shown while there is one.
    std::vector<QLabel *> forecasts;
    std::vector<QProgressBar *> bars;     // one per subelement, elements in order
    // The chart (a QChartView of the chart plugin), or a label saying it is unavailable.
    QWidget *chart = nullptr;
    // Under the chart, while the days before today are drawn as they stood and the engine would
    // now draw them otherwise.
    QLabel *chartNote = nullptr;

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void build(const StudyModel &model);
    void update(const StudyModel &model);
    // The chart: its day axis, and apart from it what is plotted on it.
    void updateChart(const StudyModel &model);
    void plotReadiness(const std::vector<HistoryPoint> &history, const std::vector<size_t> &days);
    void examDateChosen(size_t element, const QDate &date);
    // The summary line and what it means, for the exam date that applies now.
    void showReadiness(size_t element);
    void showForecast(size_t element, const std::optional<ReadinessForecast> &forecast);

    StudyGuide *m_guide = nullptr;
    std::optional<QString> m_shape; // the elements and subelements the window was built for
    std::vector<ElementSummary> m_summaries; // as last shown
    QWidget *m_content = nullptr;
    QVBoxLayout *m_layout = nullptr;
    ReadinessChart *m_readiness = nullptr; // null when the plugin could not be loaded
    std::vector<int> m_charted; // the elements the chart's lines stand for, in order
    // What the chart drew for each element and day before today: kept as drawn.
    std::map<std::pair<size_t, qint64>, double> m_drawn;
    int m_most = 1; // the largest exam's size
    QList<int> m_passMarks;
};

} // namespace corvane
