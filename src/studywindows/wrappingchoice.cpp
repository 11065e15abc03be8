/*
 * Marks an answer choice as the right one or the student's. MarkSuffix gives a text suffix, and
 * PaintChoiceMark draws a 3-pixel outline. ChoiceMark::None gives neither.
 */
#include "studywindows/wrappingchoice.h"

#include <QPainter>
#include <QPen>

namespace corvane {

QString MarkSuffix(ChoiceMark mark)
{
    switch (mark) {
    case ChoiceMark::Right:
        return QStringLiteral(" (right answer)");
    case ChoiceMark::Chosen:
        return QStringLiteral(" (your answer)");
    case ChoiceMark::None:
        break;
    }
    return QString();
}

void PaintChoiceMark(QPainter &painter, const QRect &rect, ChoiceMark mark)
{
    if (mark == ChoiceMark::None)
        return;
    // Green and red where colours are seen; solid and dashed where they are not.
    QPen pen(mark == ChoiceMark::Right ? QColor(0, 128, 0) : QColor(192, 0, 0), 3,
             mark == ChoiceMark::Right ? Qt::SolidLine : Qt::DashLine);
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The outline is inset from rect because a 3-pixel pen is centred on the path and would
    // otherwise spill past the edges.
    painter.drawRect(rect.adjusted(1, 1, -2, -2));
    painter.restore();
}

} // namespace corvane
