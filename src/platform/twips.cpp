/*
 * Converts between twips and pixels at 15 twips per pixel, and places widgets by twips. Each
 * placement also stores the requested twips rectangle in a dynamic property on the widget.
 * TwipsGeometry returns that stored rectangle only while the widget's pixels still equal its
 * rounding; otherwise it computes twips from the pixels. The one-edge setters read that rectangle,
 * change one value and place the widget again.
 */
#include "platform/twips.h"

#include <QVariant>
#include <QWidget>

#include <cmath>

namespace corvane {

namespace {
constexpr double kTwipsPerPx = 15.0; // 1440 twips per inch at Qt's 96 logical DPI
constexpr auto kProperty = "corvaneTwips";
}

int TwipsToPx(double twips)
{
    // Rounds to the nearest pixel: 100 twips give 6.67, so 7 px, and 7 px read back as 105 twips,
    // which is why the twips are stored.
    return static_cast<int>(std::lround(twips / kTwipsPerPx));
}

int PxToTwips(int px)
{
    return static_cast<int>(px * kTwipsPerPx);
}

void SetTwipsGeometry(QWidget *widget, int left, int top, int width, int height)
{
    const QRect twips(left, top, width, height);
    // The property holds the design rectangle as a QRect in a QVariant.
    widget->setProperty(kProperty, twips);
    widget->setGeometry(TwipsToPx(left), TwipsToPx(top), TwipsToPx(width), TwipsToPx(height));
}

QRect TwipsGeometry(const QWidget *widget)
{
    const QVariant stored = widget->property(kProperty);
    const QRect px = widget->geometry();
    if (stored.isValid()) {
        const QRect twips = stored.toRect();
        // The stored twips stand only while the pixels still match them (a resize by the
        // window system or the student changes the pixels).
        if (QRect(TwipsToPx(twips.left()), TwipsToPx(twips.top()), TwipsToPx(twips.width()),
                  TwipsToPx(twips.height()))
            == px)
            return twips;
    }
    // After the pixels change, for example a width of 200 px, the twips come from the pixels:
    // 3000.
    return QRect(PxToTwips(px.left()), PxToTwips(px.top()), PxToTwips(px.width()),
                 PxToTwips(px.height()));
}

void SetTwipsLeft(QWidget *widget, int left)
{
    const QRect r = TwipsGeometry(widget);
    // Reading the geometry first keeps the untouched edges at their design twips rather than at
    // rounded pixel values.
    SetTwipsGeometry(widget, left, r.top(), r.width(), r.height());
}

void SetTwipsTop(QWidget *widget, int top)
{
    const QRect r = TwipsGeometry(widget);
    SetTwipsGeometry(widget, r.left(), top, r.width(), r.height());
}

void SetTwipsWidth(QWidget *widget, int width)
{
    const QRect r = TwipsGeometry(widget);
    SetTwipsGeometry(widget, r.left(), r.top(), width, r.height());
}

void SetTwipsHeight(QWidget *widget, int height)
{
    const QRect r = TwipsGeometry(widget);
    SetTwipsGeometry(widget, r.left(), r.top(), r.width(), height);
}

} // namespace corvane
