#include "studywindows/choicebutton.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace corvane {

namespace {
constexpr int kTextMarginX = 10;
constexpr int kTextMarginY = 6;
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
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
    painter.drawRect(rect.adjusted(1, 1, -2, -2));
    painter.restore();
}

ChoiceButton::ChoiceButton(QWidget *parent)
    : InstantButton(parent)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ChoiceButton::setCaption(const QString &caption)
{
    m_caption = caption;
    // The caption also as the button's text, with no letter taken for a shortcut.
    setText(QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
    updateGeometry();
    update();
}

void ChoiceButton::setMark(ChoiceMark mark)
{
    m_mark = mark;
    QFont shown = font();
    shown.setBold(mark != ChoiceMark::None);
    setFont(shown);
    updateGeometry();
    update();
}

QRect ChoiceButton::textRect(const QRect &rect) const
{
    return rect.adjusted(kTextMarginX, kTextMarginY, -kTextMarginX, -kTextMarginY);
}

int ChoiceButton::heightForWidth(int width) const
{
    const QRect room = textRect(QRect(0, 0, std::max(width, 2 * kTextMarginX + 20), 100000));
    const int text = fontMetrics().boundingRect(room, kTextFlags, m_caption).height();
    return std::max(text + 2 * kTextMarginY, fontMetrics().height() + 2 * kTextMarginY + 4);
}

QSize ChoiceButton::sizeHint() const
{
    return QSize(320, heightForWidth(320));
}

QSize ChoiceButton::minimumSizeHint() const
{
    return QSize(120, fontMetrics().height() + 2 * kTextMarginY + 4);
}

void ChoiceButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(textRect(rect()), kTextFlags, m_caption);
    PaintChoiceMark(painter, rect(), m_mark);
}

} // namespace corvane
