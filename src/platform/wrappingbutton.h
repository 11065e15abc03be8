#pragma once

#include <QPushButton>
#include <QString>

class QStyleOptionButton;
class QStylePainter;

namespace corvane {

// A push button whose caption wraps onto more lines when it is too wide, as a tall, narrow
// button of the design needs.
class WrappingButton : public QPushButton
{
    Q_OBJECT
public:
    WrappingButton(const QString &caption, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Draws a push button as the style does but for its text: `text`, wrapped as `flags` say inside
// `textRect`. `option` is the button's own (initStyleOption).
void DrawWrappingPushButton(QStylePainter &painter, const QWidget &button, QStyleOptionButton option,
                            const QRect &textRect, int flags, const QString &text);

} // namespace corvane
