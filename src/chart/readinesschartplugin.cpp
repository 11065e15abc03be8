#include "chart/readinesschartplugin.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QValueAxis>

#include <vector>

namespace corvane {

namespace {

// A QChartView, so that the chart, its axes and its series can be looked at from outside.
class ReadinessChartView : public QChartView, public ReadinessChart
{
public:
    explicit ReadinessChartView(QWidget *parent)
        : QChartView(new QChart, parent)
    {
        QChart *shown = chart();
        shown->setTitle(QStringLiteral("Readiness over time"));
        shown->legend()->setAlignment(Qt::AlignBottom);
        m_days = new QDateTimeAxis;
        m_days->setFormat(QStringLiteral("yyyy-MM-dd"));
        m_days->setTitleText(QStringLiteral("Day"));
        m_percent = new QValueAxis;
        m_percent->setRange(0, 100);
        m_percent->setLabelFormat(QStringLiteral("%d%%"));
        m_percent->setTitleText(QStringLiteral("Ready"));
        shown->addAxis(m_days, Qt::AlignBottom);
        shown->addAxis(m_percent, Qt::AlignLeft);
        setRenderHint(QPainter::Antialiasing);
        setMinimumHeight(200);
    }

    QWidget *widget() override { return this; }

    void setLines(const QStringList &names) override
    {
        for (QLineSeries *series : m_series) {
            chart()->removeSeries(series);
            delete series;
        }
        m_series.clear();
        for (const QString &name : names) {
            auto *series = new QLineSeries;
            series->setName(name);
            series->setPointsVisible(true);
            chart()->addSeries(series);
            series->attachAxis(m_days);
            series->attachAxis(m_percent);
            m_series.push_back(series);
        }
    }

    int lineCount() const override { return static_cast<int>(m_series.size()); }

    void setPoints(int line, const QList<QPointF> &points) override
    {
        if (line >= 0 && line < lineCount())
            m_series[static_cast<size_t>(line)]->replace(points);
    }

    void setDays(const QDateTime &first, const QDateTime &last, int ticks) override
    {
        m_days->setRange(first, last);
        m_days->setTickCount(ticks);
    }

private:
    QDateTimeAxis *m_days = nullptr;
    QValueAxis *m_percent = nullptr;
    std::vector<QLineSeries *> m_series;
};

} // namespace

ReadinessChart *ReadinessChartPlugin::create(QWidget *parent)
{
    return new ReadinessChartView(parent);
}

} // namespace corvane
