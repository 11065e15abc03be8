#pragma once

#include "studywindows/instantbutton.h"

namespace corvane {

// How a choice is marked once a question is judged: on screen by words and a frame, not by
// colour alone, and in its accessible name.
enum class ChoiceMark { None, Right, Chosen };

// " (right answer)", " (your answer)" or nothing.
QString MarkSuffix(ChoiceMark mark);

// Paints the frame of a marked choice around `rect`: solid for the right answer, dashed for a
// wrong pick.
void PaintChoiceMark(QPainter &painter, const QRect &rect, ChoiceMark mark);

// A choice of the Learn window: its caption wraps onto as many lines as the width needs, so
// that a long choice never widens the window.
class ChoiceButton : public InstantButton
{
    Q_OBJECT
public:
    explicit ChoiceButton(QWidget *parent = nullptr);

    // The caption as shown, without mnemonics.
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

private:
    QRect textRect(const QRect &rect) const;

    QString m_caption;
    ChoiceMark m_mark = ChoiceMark::None;
};

} // namespace corvane
