#pragma once

#include "studywindows/instantbutton.h"
#include "studywindows/wrappingchoice.h"

namespace corvane {

// A choice of the Learn window: a push button that acts at once, its caption wrapped.
class ChoiceButton : public WrappingChoice<InstantButton>
{
    Q_OBJECT
public:
    explicit ChoiceButton(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    QRect textRect(const QRect &rect) const override;
    int textFlags() const override;
    int leastTextHeight() const override;
};

} // namespace corvane
