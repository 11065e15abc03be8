#pragma once

#include <QRect>

class QWidget;

namespace corvane {

// Positions and sizes of the design are in twips, 1440 to the inch. They are turned into
// Qt's device-independent pixels once, where a control is placed; Qt scales those for high DPI.
int TwipsToPx(double twips);
int PxToTwips(int px);

// Places a control at a design rectangle in twips and remembers the twips, so that reading a
// place back gives the design's number rather than a rounded pixel value.
void SetTwipsGeometry(QWidget *widget, int left, int top, int width, int height);
QRect TwipsGeometry(const QWidget *widget);
void SetTwipsLeft(QWidget *widget, int left);
void SetTwipsTop(QWidget *widget, int top);
void SetTwipsWidth(QWidget *widget, int width);
void SetTwipsHeight(QWidget *widget, int height);

} // namespace corvane
