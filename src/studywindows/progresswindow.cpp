#include "studywindows/progresswindow.h"

#include "study/studymodel.h"
#include "study/studyrules.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QGroupBox>
#include <QLabel>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTime>
#include <QValueAxis>
#include <QVBoxLayout>

namespace corvane {

namespace {

QWidget *readinessChart(const StudyModel &model, QWidget *parent)
{
    auto *chart = new QChart;
    chart->setTitle(QStringLiteral("Readiness over time"));
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto *days = new QDateTimeAxis;
    days->setFormat(QStringLiteral("yyyy-MM-dd"));
    days->setTitleText(QStringLiteral("Day"));
    auto *percent = new QValueAxis;
    percent->setRange(0, 100);
    percent->setLabelFormat(QStringLiteral("%d%%"));
    percent->setTitleText(QStringLiteral("Ready"));
    chart->addAxis(days, Qt::AlignBottom);
    chart->addAxis(percent, Qt::AlignLeft);
    const std::vector<HistoryPoint> &history = model.history();
    for (size_t e = 0; e < model.elements().size(); ++e) {
        auto *series = new QLineSeries;
        series->setName(ElementHeading(model.elements()[e].letter));
        series->setPointsVisible(true);
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(history.size()));
        for (const HistoryPoint &point : history) {
            const qint64 noon = QDateTime(point.day, QTime(12, 0)).toMSecsSinceEpoch();
            points.append(QPointF(static_cast<qreal>(noon), point.percents.at(e)));
        }
        series->replace(points);
        chart->addSeries(series);
        series->attachAxis(days);
        series->attachAxis(percent);
    }
    if (!history.empty()) {
        // A day either side, so that a single day's point stands inside the chart.
        days->setRange(QDateTime(history.front().day.addDays(-1), QTime(12, 0)),
                       QDateTime(history.back().day.addDays(1), QTime(12, 0)));
        days->setTickCount(std::min<int>(7, static_cast<int>(history.size()) + 2));
    }
    auto *view = new QChartView(chart, parent);
    view->setObjectName(QStringLiteral("readinessChart"));
    view->setAccessibleName(QStringLiteral("Readiness over time"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(260);
    return view;
}

} // namespace

ProgressWindow::ProgressWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("ProgressWindow"));
    setWindowTitle(QStringLiteral("Progress"));
    auto *outer = new QVBoxLayout(this);
    // The chart on top, the elements below it, scrolled when they are many.
    m_chartHolder = new QWidget(this);
    auto *chartLayout = new QVBoxLayout(m_chartHolder);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_chartHolder, 2);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setAccessibleName(QStringLiteral("Progress"));
    outer->addWidget(scroll, 3);
    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("close"));
    close->setAccessibleName(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    outer->addLayout(buttons);
    m_content = new QWidget(scroll);
    m_layout = new QVBoxLayout(m_content);
    scroll->setWidget(m_content);
    resize(720, 820);
}

void ProgressWindow::show(const StudyModel &model)
{
    // Built afresh: the pool's elements and subelements may have changed since.
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    summaries.clear();
    bars.clear();
    if (model.elements().empty()) {
        auto *none = new QLabel(QStringLiteral("The pool holds no exam questions."), m_content);
        m_layout->addWidget(none);
    }
    for (size_t e = 0; e < model.elements().size(); ++e) {
        const ElementSummary summary = model.summary(static_cast<int>(e));
        auto *box = new QGroupBox(ElementHeading(summary.letter), m_content);
        box->setAccessibleName(ElementHeading(summary.letter));
        auto *layout = new QVBoxLayout(box);
        auto *line = new QLabel(SummaryLine(summary).section(QStringLiteral(": "), 1), box);
        line->setObjectName(QStringLiteral("summary") + summary.letter);
        line->setAccessibleName(SummaryLine(summary));
        QFont bold = line->font();
        bold.setBold(true);
        line->setFont(bold);
        layout->addWidget(line);
        summaries.push_back(line);
        for (const ElementSummary::Part &part : summary.parts) {
            auto *name = new QLabel(part.title.isEmpty() ? part.code : part.code + QLatin1Char(' ') + part.title, box);
            auto *bar = new QProgressBar(box);
            bar->setObjectName(QStringLiteral("bar") + part.code);
            bar->setRange(0, std::max(1, part.total));
            bar->setValue(part.known);
            bar->setFormat(QStringLiteral("%1 of %2 known").arg(part.known).arg(part.total));
            bar->setAccessibleName(PartLine(part));
            name->setBuddy(bar);
            auto *row = new QHBoxLayout;
            row->addWidget(name, 2);
            row->addWidget(bar, 3);
            layout->addLayout(row);
            bars.push_back(bar);
        }
        m_layout->addWidget(box);
    }
    m_layout->addStretch();
    delete chart;
    chart = readinessChart(model, m_chartHolder);
    m_chartHolder->layout()->addWidget(chart);
    QWidget::show();
}

} // namespace corvane
