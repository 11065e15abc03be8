#pragma once

#include "studywindows/choicebutton.h"

#include <QRadioButton>

namespace corvane {

// A choice of the practice exam: a radio button whose caption wraps onto as many lines as the
// width needs, so that a long choice never widens the window; the whole row takes the click.
class ChoiceRadio : public QRadioButton
{
    Q_OBJECT
public:
    explicit ChoiceRadio(QWidget *parent = nullptr);

    void setCaption(const QString &caption);
    const QString &caption() const { return m_caption; }
    void setMark(ChoiceMark mark);
    ChoiceMark mark() const { return m_mark; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    int textLeft() const;
    QRect textRect(const QRect &rect) const;

    QString m_caption;
    ChoiceMark m_mark = ChoiceMark::None;
};

} // namespace corvane
