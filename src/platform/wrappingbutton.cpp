/*
 * Paints push buttons with word-wrapped captions. The style draws the button with its text
 * cleared, then the caption is drawn over it. WrappingButton wraps its text inside its rectangle,
 * inset by 2 pixels on each side, and centres it.
 */
#include "platform/wrappingbutton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace corvane {

WrappingButton::WrappingButton(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent)
{
}

void WrappingButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    DrawWrappingPushButton(painter, *this, option, rect().adjusted(2, 2, -2, -2),
                           Qt::AlignCenter | Qt::TextWordWrap, text());
}

void DrawWrappingPushButton(QStylePainter &painter, const QWidget &button, QStyleOptionButton option,
                            const QRect &textRect, int flags, const QString &text)
{
    // option is taken by value, so clearing its text leaves the caller's option as it was.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.setPen(button.palette().color(QPalette::ButtonText));
    painter.drawText(textRect, flags, text);
}

} // namespace corvane
