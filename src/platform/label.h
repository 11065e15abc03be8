#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

namespace corvane {

// A label: plain text, optional white box with a single border, and a Click event.
class Label : public QLabel
{
    Q_OBJECT
public:
    explicit Label(const QString &caption, QWidget *parent);
    void setBoxed(); // white background, single-line border, word wrap
    QColor foreColor() const;
    void setForeColor(const QColor &color);

Q_SIGNALS:
    void Click();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void applyBoxStyle();

    bool m_boxed = false;
    QColor m_foreColor{0, 0, 0};
};

} // namespace corvane
