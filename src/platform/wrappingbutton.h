#pragma once

#include <QPushButton>
#include <QString>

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

} // namespace corvane
