#pragma once

#include "studywindows/readinesschart.h"

#include <QObject>

namespace corvane {

// The plugin's root object: makes the progress window's chart.
class ReadinessChartPlugin : public QObject, public ReadinessChartFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID CorvaneReadinessChartFactory_iid)
    Q_INTERFACES(corvane::ReadinessChartFactory)
public:
    ReadinessChart *create(QWidget *parent) override;
};

} // namespace corvane
