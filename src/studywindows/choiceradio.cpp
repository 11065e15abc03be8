/*
 * A radio choice whose caption wraps. The text starts past a margin, the style's indicator width
 * and its label spacing. The indicator sits beside the first line, and the caption, the focus
 * frame and the mark are painted here rather than by the style's radio control. A click anywhere
 * in the widget counts.
 */
#include "studywindows/choiceradio.h"

#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include <algorithm>

namespace corvane {

namespace {
constexpr int kMargin = 6;
} // namespace

ChoiceRadio::ChoiceRadio(QWidget *parent)
    : WrappingChoice(parent)
{
}

int ChoiceRadio::textLeft() const
{
    // Example: an indicator 13 pixels wide and a spacing of 6 put the text at 6 + 13 + 6 = 25.
    return kMargin + style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, this)
           + style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, this);
}

QRect ChoiceRadio::textRect(const QRect &rect) const
{
    return rect.adjusted(textLeft(), kMargin, -kMargin, -kMargin);
}

int ChoiceRadio::textFlags() const
{
    return Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
}

int ChoiceRadio::leastTextHeight() const
{
    // The indicator beside a one-line caption.
    return style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, this);
}

QSize ChoiceRadio::minimumSizeHint() const
{
    // Leaves 80 pixels of text past the indicator, one line high plus the margins.
    return QSize(textLeft() + 80, fontMetrics().height() + 2 * kMargin);
}

bool ChoiceRadio::hitButton(const QPoint &pos) const
{
    // The whole rectangle counts, so a click on a wrapped line or a margin also selects the
    // choice.
    return rect().contains(pos);
}

void ChoiceRadio::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The indicator beside the first line of the caption.
    const int width = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, this);
    const int height = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, this);
    QStyleOptionButton indicator = option;
    // With a font 18 pixels high and an indicator 13 high, the offset is 2, so the indicator's top
    // is at 8; a shorter font gives no offset.
    indicator.rect = QRect(kMargin, kMargin + std::max(0, (fontMetrics().height() - height) / 2), width, height);
    painter.drawPrimitive(QStyle::PE_IndicatorRadioButton, indicator);
    const QRect text = textRect(rect());
    // The enabled or disabled window-text colour, as the caption is drawn by hand.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(text, textFlags(), caption());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // Hugs the text actually drawn, 2 pixels wider and 1 taller on each side.
        focus.rect = fontMetrics().boundingRect(text, textFlags(), caption()).adjusted(-2, -1, 2, 1);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
    PaintChoiceMark(painter, rect(), mark());
}

} // namespace corvane
