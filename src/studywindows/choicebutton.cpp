#include "studywindows/choicebutton.h"

#include "platform/wrappingbutton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace corvane {

namespace {
constexpr int kTextMarginX = 10;
constexpr int kTextMarginY = 6;
} // namespace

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
    return QSize(120, leastTextHeight() + 2 * kTextMarginY);
}

void ChoiceButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    DrawWrappingPushButton(painter, *this, option, textRect(rect()), textFlags(), caption());
    PaintChoiceMark(painter, rect(), mark());
}

} // namespace corvane
