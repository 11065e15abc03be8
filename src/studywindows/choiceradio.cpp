#include "studywindows/choiceradio.h"

#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include <algorithm>

namespace corvane {

namespace {
constexpr int kMargin = 6;
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
} // namespace

ChoiceRadio::ChoiceRadio(QWidget *parent)
    : QRadioButton(parent)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ChoiceRadio::setCaption(const QString &caption)
{
    m_caption = caption;
    setText(QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
    updateGeometry();
    update();
}

void ChoiceRadio::setMark(ChoiceMark mark)
{
    m_mark = mark;
    QFont shown = font();
    shown.setBold(mark != ChoiceMark::None);
    setFont(shown);
    updateGeometry();
    update();
}

int ChoiceRadio::textLeft() const
{
    return kMargin + style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, this)
           + style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, this);
}

QRect ChoiceRadio::textRect(const QRect &rect) const
{
    return rect.adjusted(textLeft(), kMargin, -kMargin, -kMargin);
}

int ChoiceRadio::heightForWidth(int width) const
{
    const QRect room = textRect(QRect(0, 0, std::max(width, textLeft() + 20), 100000));
    const int text = fontMetrics().boundingRect(room, kTextFlags, m_caption).height();
    const int indicator = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, this);
    return std::max(text, indicator) + 2 * kMargin;
}

QSize ChoiceRadio::sizeHint() const
{
    return QSize(320, heightForWidth(320));
}

QSize ChoiceRadio::minimumSizeHint() const
{
    return QSize(textLeft() + 80, fontMetrics().height() + 2 * kMargin);
}

bool ChoiceRadio::hitButton(const QPoint &pos) const
{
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
    indicator.rect = QRect(kMargin, kMargin + std::max(0, (fontMetrics().height() - height) / 2), width, height);
    painter.drawPrimitive(QStyle::PE_IndicatorRadioButton, indicator);
    const QRect text = textRect(rect());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(text, kTextFlags, m_caption);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = fontMetrics().boundingRect(text, kTextFlags, m_caption).adjusted(-2, -1, 2, 1);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
    PaintChoiceMark(painter, rect(), m_mark);
}

} // namespace corvane
