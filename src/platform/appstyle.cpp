/*
 * Wraps whichever style Qt picks in a proxy that changes two things: it draws the menu bar's
 * overflow chevron in code, and under Fusion it paints the group-box frame itself. Every other
 * icon and primitive goes to the base style unchanged.
 */
#include "platform/appstyle.h"

#include <QApplication>
#include <QGroupBox>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleOption>
#include <QWidget>

namespace corvane {

namespace {

// A chevron like the styles' own: the menu bar's button for menus that do not fit.
QIcon extensionIcon(const QColor &colour, bool rightToLeft)
{
    // One icon with 16 and 32 pixel images. Points sit on a 16-unit grid scaled by size/16, and
    // the pen is size/8 wide, so it is 2 or 4 pixels. Each of the two chevrons spans three units
    // across and eight units down.
    QIcon icon;
    for (const int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(colour, size / 8.0);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        const double unit = size / 16.0;
        for (const double x : {4.0, 9.0}) {
            const double tip = rightToLeft ? x : x + 3;
            const double back = rightToLeft ? x + 3 : x;
            painter.drawPolyline(QPolygonF{{back * unit, 4 * unit}, {tip * unit, 8 * unit}, {back * unit, 12 * unit}});
        }
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

class AppStyle : public QProxyStyle
{
public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption *option, const QWidget *widget) const override
    {
        if (which == SP_ToolBarHorizontalExtensionButton) {
            // The widget's palette and direction win when there is a widget; otherwise the
            // application's. An option's own direction comes before both.
            const QPalette palette = widget ? widget->palette() : QApplication::palette();
            const bool rightToLeft = option ? option->direction == Qt::RightToLeft
                                            : (widget ? widget->isRightToLeft() : QApplication::isRightToLeft());
            return extensionIcon(palette.color(QPalette::WindowText), rightToLeft);
        }
        return QProxyStyle::standardIcon(which, option, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        // Fusion frames a group box with a picture it reads by name; the same soft frame, drawn.
        if (element == PE_FrameGroupBox && baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0) {
            constexpr int kMargin = 3;
            const auto *box = qobject_cast<const QGroupBox *>(widget);
            // A plain box that is not checkable and has no title starts its frame 3 pixels down;
            // any other box starts below the taller of the title text and the check indicator, so
            // the frame passes under the title.
            const int top = box && !box->isCheckable() && box->title().isEmpty()
                                ? kMargin
                                : qMax(pixelMetric(PM_ExclusiveIndicatorHeight, option, widget), option->fontMetrics.height()) + kMargin;
            // Inset by half a pixel so that one-pixel antialiased lines fall on pixel centres.
            const QRectF frame = QRectF(option->rect.adjusted(0, top, 0, 0)).adjusted(0.5, 0.5, -0.5, -0.5);
            QColor edge = option->palette.window().color().darker(140);
            edge.setAlpha(110);
            QColor fill = option->palette.base().color();
            fill.setAlpha(60);
            // Saved and restored so the caller's painter state is unchanged after the frame.
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(edge);
            painter->setBrush(fill);
            painter->drawRoundedRect(frame, 2, 2);
            painter->restore();
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

} // namespace

// QApplication takes ownership of the style it is given.
void UseAppStyle()
{
    // Without a base the proxy wraps the style Qt would have chosen.
    QApplication::setStyle(new AppStyle);
}

} // namespace corvane
