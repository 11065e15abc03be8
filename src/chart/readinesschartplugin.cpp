/*
 * Draws the readiness chart with Qt Charts. The plugin's create makes a ReadinessChartView, which
 * is both a QChartView and the ReadinessChart interface and returns itself from widget(). Days sit
 * on a category axis as Julian day numbers and counts on a value axis. setLines makes one line
 * series per name, setPoints fills them, setScale adds dashed pass-mark lines, and setDays sets
 * the day range and labels. When there is nothing to show, setDays hides the axes, legend and
 * series and centres a message over the plot area instead.
 */
#include "chart/readinesschartplugin.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFont>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLineSeries>
#include <QValueAxis>

#include <QPen>

#include <algorithm>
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
        shown->setTitle(QStringLiteral("Right answers expected on an exam"));
        shown->legend()->setAlignment(Qt::AlignBottom);
        // Days as numbers, one apart, and a label exactly on each day named: a point of a day
        // sits right above its date.
        m_days = new QCategoryAxis;
        m_days->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        m_days->setTitleText(QStringLiteral("Day"));
        m_percent = new QValueAxis;
        // A starting range that setScale or setRange replaces.
        m_percent->setRange(0, 35);
        m_percent->setLabelFormat(QStringLiteral("%d"));
        m_percent->setTitleText(QStringLiteral("Right"));
        shown->addAxis(m_days, Qt::AlignBottom);
        shown->addAxis(m_percent, Qt::AlignLeft);
        // Made as a child of the chart, which draws it over the plot.
        m_empty = new QGraphicsSimpleTextItem(shown);
        QFont font = m_empty->font();
        font.setPointSizeF(font.pointSizeF() * 1.2);
        m_empty->setFont(font);
        m_empty->setBrush(palette().color(QPalette::WindowText));
        // The message is centred again whenever the plot area changes size.
        connect(shown, &QChart::plotAreaChanged, this, [this] { centreEmpty(); });
        setRenderHint(QPainter::Antialiasing);
        setMinimumHeight(240);
    }

    QWidget *widget() override { return this; }

    // The old series are removed and deleted first; the index that setPoints takes follows the
    // order of names.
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
        // An index out of range is ignored.
        if (line >= 0 && line < lineCount())
            m_series[static_cast<size_t>(line)]->replace(points);
    }

    void setScale(int most, const QList<int> &passMarks, const QStringList &names) override
    {
        // At least 1, so that a most of 0 still gives a 0 to 1 range instead of an empty one.
        m_percent->setRange(0, std::max(1, most));
        m_percent->applyNiceNumbers();
        for (QLineSeries *series : m_marks) {
            chart()->removeSeries(series);
            delete series;
        }
        m_marks.clear();
        for (qsizetype i = 0; i < passMarks.size(); ++i) {
            auto *series = new QLineSeries;
            // When there are fewer names than pass marks, names.value gives an empty name.
            series->setName(names.value(i));
            QPen pen(palette().color(QPalette::WindowText));
            pen.setStyle(Qt::DashLine);
            pen.setWidthF(1.5);
            series->setPen(pen);
            // The mark is stored on the series so that placeMarks can stretch it again after the
            // day range changes.
            series->setProperty("passMark", passMarks[i]);
            chart()->addSeries(series);
            series->attachAxis(m_days);
            series->attachAxis(m_percent);
            m_marks.push_back(series);
        }
        placeMarks();
    }

    void setRange(int low, int high) override
    {
        // The top is kept at least one above the bottom, so low 10 with high 5 gives 10 to 11.
        m_percent->setRange(low, std::max(low + 1, high));
        // Whole numbers a step apart that the axis can label in full.
        m_percent->applyNiceNumbers();
    }

    void setDays(const QDate &first, const QDate &last, const QList<QDate> &named, const QString &empty) override
    {
        for (const QString &label : m_days->categoriesLabels())
            m_days->remove(label);
        // Nothing is drawn without named days or without both ends valid.
        const bool none = named.isEmpty() || !first.isValid() || !last.isValid();
        m_days->setVisible(!none);
        m_percent->setVisible(!none);
        chart()->legend()->setVisible(!none);
        for (QLineSeries *series : m_series)
            series->setVisible(!none);
        for (QLineSeries *series : m_marks)
            series->setVisible(!none);
        m_empty->setText(none ? empty : QString());
        m_empty->setVisible(none);
        setAccessibleDescription(none ? empty : QString());
        // The message is shown, and the axis keeps its old range.
        if (none)
            return centreEmpty();
        // Julian day numbers put days one unit apart, so two dates a week apart sit 7 apart on the
        // axis.
        m_days->setStartValue(static_cast<qreal>(first.toJulianDay()));
        m_days->setRange(static_cast<qreal>(first.toJulianDay()), static_cast<qreal>(last.toJulianDay()));
        for (const QDate &day : named)
            m_days->append(day.toString(Qt::ISODate), static_cast<qreal>(day.toJulianDay()));
        placeMarks();
    }

private:
    // The pass marks run across the whole day axis.
    void placeMarks()
    {
        for (QLineSeries *series : m_marks) {
            const qreal mark = series->property("passMark").toReal();
            // A level line from the first day shown to the last, at the height of the mark.
            series->replace({QPointF(m_days->min(), mark), QPointF(m_days->max(), mark)});
        }
    }

    void centreEmpty()
    {
        const QRectF area = chart()->plotArea();
        const QRectF text = m_empty->boundingRect();
        // Moves the text so that its centre lies on the centre of the plot area.
        m_empty->setPos(area.center() - text.center());
    }

    QCategoryAxis *m_days = nullptr;
    QValueAxis *m_percent = nullptr;
    QGraphicsSimpleTextItem *m_empty = nullptr;
    std::vector<QLineSeries *> m_series;
    std::vector<QLineSeries *> m_marks;
};

} // namespace

ReadinessChart *ReadinessChartPlugin::create(QWidget *parent)
{
    return new ReadinessChartView(parent);
}

} // namespace corvane
