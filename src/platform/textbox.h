#pragma once

#include <QColor>
#include <QPlainTextEdit>
#include <QString>

namespace corvane {

// A text box: one class for single- and multi-line boxes. Its Change event fires exactly when
// its text becomes different, whether the student typed or code wrote it.
class TextBox : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TextBox(QWidget *parent, bool multiLine = false, bool verticalScrollBar = false);

    QString text() const { return m_text; }
    // Writes the text; raises Change when it differs from the text before.
    void setText(const QString &text);
    // Writes the text without raising Change (the data control raises it itself, later).
    void setTextQuietly(const QString &text);

    QColor foreColor() const;
    void setForeColor(const QColor &color);

Q_SIGNALS:
    void Change();
    void Click();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void onEdited();
    QString readDocument() const;

    QString m_text;
};

} // namespace corvane
