#pragma once

#include "studywindows/instantbutton.h"

#include <QFontMetrics>
#include <QSizePolicy>
#include <QString>

#include <algorithm>

class QPainter;

namespace corvane {

// How a choice is marked once a question is judged: on screen by words and a frame, not by
// colour alone, and in its accessible name.
enum class ChoiceMark { None, Right, Chosen };

// " (right answer)", " (your answer)" or nothing.
QString MarkSuffix(ChoiceMark mark);

// Paints the frame of a marked choice around `rect`: solid for the right answer, dashed for a
// wrong pick.
void PaintChoiceMark(QPainter &painter, const QRect &rect, ChoiceMark mark);

// What every choice of a study window shares, whatever button it is: a caption that wraps onto
// as many lines as the width needs, so that a long choice never widens the window, and a mark
// shown in bold once the question is judged. The button says where its caption goes.
template <typename Button>
class WrappingChoice : public Button
{
public:
    explicit WrappingChoice(QWidget *parent)
        : Button(parent)
    {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        this->setSizePolicy(policy);
    }

    // The caption as shown, without mnemonics.
    void setCaption(const QString &caption)
    {
        m_caption = caption;
        // Also the button's text, with no letter taken for a shortcut.
        this->setText(QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
        this->updateGeometry();
        this->update();
    }
    const QString &caption() const { return m_caption; }

    void setMark(ChoiceMark mark)
    {
        m_mark = mark;
        QFont shown = this->font();
        shown.setBold(mark != ChoiceMark::None);
        this->setFont(shown);
        this->updateGeometry();
        this->update();
    }
    ChoiceMark mark() const { return m_mark; }

    QSize sizeHint() const override { return QSize(320, heightForWidth(320)); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const QRect whole(0, 0, width, 100000);
        QRect room = textRect(whole);
        room.setWidth(std::max(room.width(), 20));
        const int text = this->fontMetrics().boundingRect(room, textFlags(), m_caption).height();
        return std::max(text, leastTextHeight()) + whole.height() - textRect(whole).height();
    }

protected:
    // Where the caption goes in `rect`, and how it is aligned there.
    virtual QRect textRect(const QRect &rect) const = 0;
    virtual int textFlags() const = 0;
    // The height the caption's room keeps however short the caption.
    virtual int leastTextHeight() const = 0;

private:
    QString m_caption;
    ChoiceMark m_mark = ChoiceMark::None;
};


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
