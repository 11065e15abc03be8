#include "platform/textbox.h"

#include <QMouseEvent>

namespace corvane {

TextBox::TextBox(QWidget *parent, bool multiLine, bool verticalScrollBar)
    : QPlainTextEdit(parent)
{
    setLineWrapMode(multiLine ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(verticalScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &TextBox::onEdited);
}

QString TextBox::readDocument() const
{
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    raw.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return raw;
}

// The text is kept exactly as given: the document shows a CR LF or a lone CR as a line break,
// and what is stored must be what was written, line breaks included.
void TextBox::setText(const QString &text)
{
    if (text == m_text)
        return;
    setTextQuietly(text);
    Q_EMIT Change();
}

void TextBox::setTextQuietly(const QString &text)
{
    const QSignalBlocker blocker(this);
    setPlainText(text);
    m_text = text;
}

void TextBox::onEdited()
{
    const QString now = readDocument();
    if (now == m_text)
        return;
    m_text = now;
    Q_EMIT Change();
}

QColor TextBox::foreColor() const
{
    return palette().color(QPalette::Text);
}

void TextBox::setForeColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

void TextBox::mouseReleaseEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT Click();
}

} // namespace corvane
