#include "platform/label.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QStyle>
#include <QTextDocument>

#include <cmath>

namespace corvane {

QLabel *PlainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString PlainToolTip(const QString &text)
{
    // Qt takes a tip for rich text when it looks like markup; only then is it escaped.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

QLabel *PlainLabel(QWidget *parent)
{
    return PlainLabel(QString(), parent);
}

Label::Label(const QString &caption, QWidget *parent)
    : QLabel(caption, parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void Label::setBoxed()
{
    m_boxed = true;
    m_fullFont = font();
    setWordWrap(true);
    applyBoxStyle();
    fitText();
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

void Label::setText(const QString &text)
{
    QLabel::setText(text);
    if (m_boxed)
        fitText();
}

QRect Label::textRect(const QFont &font) const
{
    QRect rect = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    int inset = indent();
    if (inset < 0 && frameWidth() > 0)
        inset = QFontMetrics(font).horizontalAdvance(QLatin1Char('x')) / 2 - margin();
    if (inset > 0) {
        const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
        if (align & Qt::AlignLeft)
            rect.setLeft(rect.left() + inset);
        if (align & Qt::AlignRight)
            rect.setRight(rect.right() - inset);
        if (align & Qt::AlignTop)
            rect.setTop(rect.top() + inset);
        if (align & Qt::AlignBottom)
            rect.setBottom(rect.bottom() - inset);
    }
    return rect;
}

void Label::fitText()
{
    ensurePolished(); // the style sheet's border and padding narrow the text's rectangle
    const QString shown = text();
    const int flags = static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
    const auto fits = [&](const QFont &font) {
        const QRect area = textRect(font);
        const QRect needed = QFontMetrics(font).boundingRect(area, flags, shown);
        return needed.width() <= area.width() && needed.height() <= area.height();
    };

    QFont font = m_fullFont;
    bool fitted = fits(font);
    // Quarter points: a step small enough that no text shrinks more than it must.
    for (int quarters = static_cast<int>(std::ceil(m_fullFont.pointSizeF() * 4)) - 1;
         !fitted && quarters >= static_cast<int>(kMinimumLabelPoints * 4); --quarters) {
        font.setPointSizeF(quarters / 4.0);
        fitted = fits(font);
    }
    if (font != QLabel::font()) {
        m_fitting = true;
        setFont(font);
        m_fitting = false;
    }

    if (!fitted && !shown.isEmpty()) {
        if (!m_showsWholeText) {
            m_ownToolTip = toolTip();
            m_ownDescription = accessibleDescription();
            m_showsWholeText = true;
        }
        setToolTip(PlainToolTip(shown));
        setAccessibleDescription(shown);
    } else if (m_showsWholeText) {
        setToolTip(m_ownToolTip);
        setAccessibleDescription(m_ownDescription);
        m_showsWholeText = false;
    }
}

void Label::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT Click();
}

// A hidden label learns its new size only when shown; it fits its text then. Restyling (a new
// colour) gives it its parent's font again: the fitted size must come back.
void Label::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    if (m_boxed)
        fitText();
}

void Label::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (m_boxed && !m_fitting && event->type() == QEvent::FontChange)
        fitText();
}

} // namespace corvane
