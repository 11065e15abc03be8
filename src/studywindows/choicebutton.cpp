/*
 * Marks a judged choice and lays out the Learn window's push button. MarkSuffix gives a mark's
 * words and PaintChoiceMark its frame. ChoiceButton gives WrappingChoice its text room, alignment
 * and least height, then paints the wrapped caption through the style, with the frame on top.
 */
#include "studywindows/choicebutton.h"

#include "platform/wrappingbutton.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace corvane {

namespace {
constexpr int kTextMarginX = 10;
constexpr int kTextMarginY = 6;
} // namespace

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
    // Pulled in so that the 3-pixel pen stays inside the widget's edges.
    painter.drawRect(rect.adjusted(1, 1, -2, -2));
    painter.restore();
}

ChoiceButton::ChoiceButton(QWidget *parent)
    : WrappingChoice(parent)
{
}

QRect ChoiceButton::textRect(const QRect &rect) const
{
    return rect.adjusted(kTextMarginX, kTextMarginY, -kTextMarginX, -kTextMarginY);
}

int ChoiceButton::textFlags() const
{
    return Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
}

int ChoiceButton::leastTextHeight() const
{
    return fontMetrics().height() + 4;
}

QSize ChoiceButton::minimumSizeHint() const
{
    // Example: a font 16 pixels high gives 16 + 4 = 20 for the text, plus 6 + 6 of margin, so 32.
    return QSize(120, leastTextHeight() + 2 * kTextMarginY);
}

void ChoiceButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    DrawWrappingPushButton(painter, *this, option, textRect(rect()), textFlags(), caption());
    // Painted after the button, so the frame lies over it.
    PaintChoiceMark(painter, rect(), mark());
}

} // namespace corvane
