#pragma once

#include <QPushButton>

namespace corvane {

// A push button that acts the moment it is asked by keyboard: its Alt shortcut, Enter and Space
// click it at once instead of animating a press. A key typed right after it then reaches what
// the click brought up, not what was on screen before.
class InstantButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    // A button with its object name (what tests find it by) and the name a screen reader says.
    InstantButton(const QString &text, const QString &objectName, const QString &accessibleName,
                  QWidget *parent);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
};

} // namespace corvane
