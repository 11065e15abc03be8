#pragma once

#include "studywindows/choicebutton.h"

#include <QRadioButton>

namespace corvane {

// A choice of the practice exam: a radio button, its caption wrapped; the whole row takes the
// click.
class ChoiceRadio : public WrappingChoice<QRadioButton>
{
    Q_OBJECT
public:
    explicit ChoiceRadio(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    QRect textRect(const QRect &rect) const override;
    int textFlags() const override;
    int leastTextHeight() const override;

private:
    int textLeft() const;
};

} // namespace corvane
