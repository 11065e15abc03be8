#pragma once

#include <QDate>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QtPlugin>

class QWidget;

namespace corvane {

// The progress window's chart of the right answers expected on an exam over time, one line per
// element, with the pass marks as lines across. Qt Charts (with the
// OpenGL libraries it needs) is large, so the chart is built by a plugin (src/chart) that the
// progress window loads when it is first opened; the program itself links no chart library.
// What is plotted (setLines, setPoints) and the day axis (setDays) are set apart.
class ReadinessChart
{
public:
    virtual ~ReadinessChart() = default;

    // The chart's widget, a child of the parent given to the factory.
    virtual QWidget *widget() = 0;
    // One line per name, in order, without points; replaces the lines there were.
    virtual void setLines(const QStringList &names) = 0;
    virtual int lineCount() const = 0;
    // A line's points: x the day (QDate::toJulianDay()), y the right answers expected.
    virtual void setPoints(int line, const QList<QPointF> &points) = 0;
    // The scale from 0 to `most` right answers (the largest exam's size), and a line across at
    // each pass mark, named by `names`.
    virtual void setScale(int most, const QList<int> &passMarks, const QStringList &names) = 0;
    // The part of the scale shown, from `low` to `high` right answers: where the points and the
    // pass marks lie.
    virtual void setRange(int low, int high) = 0;
    // The day axis from `first` to `last`, each day of `named` labelled with its date right under
    // the day's place, where a point of that day sits. No days: the chart shows no axes and says
    // `empty` ("No answers yet.") in their place.
    virtual void setDays(const QDate &first, const QDate &last, const QList<QDate> &named, const QString &empty) = 0;
};

// What the plugin's root object implements.
class ReadinessChartFactory
{
public:
    virtual ~ReadinessChartFactory() = default;
    virtual ReadinessChart *create(QWidget *parent) = 0;
};

// The chart from its plugin, or null with the reason in `why`: the plugin is missing, cannot be
// loaded, or is of another build. Looks in the folders of CORVANE_PLUGIN_PATH (separated by
// ':'), beside the program, and in the installed plugin folder (lib/corvane/plugins beside bin).
ReadinessChart *LoadReadinessChart(QWidget *parent, QString *why);

} // namespace corvane

// The version changes with the interface, so that a stale plugin is refused rather than called.
#define CorvaneReadinessChartFactory_iid "org.corvane.Corvane.ReadinessChartFactory/4"
Q_DECLARE_INTERFACE(corvane::ReadinessChartFactory, CorvaneReadinessChartFactory_iid)
