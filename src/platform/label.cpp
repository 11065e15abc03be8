#include "platform/label.h"

#include <QMouseEvent>

namespace corvane {

Label::Label(const QString &caption, QWidget *parent)
    : QLabel(caption, parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void Label::setBoxed()
{
    m_boxed = true;
    setWordWrap(true);
    applyBoxStyle();
}

// A boxed label keeps a black border whatever colour its text takes.
void Label::applyBoxStyle()
{
    setStyleSheet(QStringLiteral("QLabel { background-color: rgb(255, 255, 255); border: 1px solid black; "
                                 "padding: 1px; color: %1; }")
                      .arg(m_foreColor.name()));
}

QColor Label::foreColor() const
{
    return m_foreColor;
}

void Label::setForeColor(const QColor &color)
{
    if (color == m_foreColor)
        return; // restyling is costly, and most record changes keep the colours
    m_foreColor = color;
    if (m_boxed) {
        applyBoxStyle();
        return;
    }
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

void Label::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT Click();
}

} // namespace corvane
