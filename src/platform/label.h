#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

namespace corvane {

// The smallest size a boxed label shrinks its text to: below it the text is no longer legible.
inline constexpr double kMinimumLabelPoints = 7.0;

// Every QLabel of the windows is made here: whatever it shows (a question number, a title from
// the pool) is drawn as the plain text it is, never as markup.
QLabel *PlainLabel(const QString &text, QWidget *parent);
QLabel *PlainLabel(QWidget *parent);
// A tool tip takes what looks like markup for markup: a text from the pool goes through this
// first, and then reads as written.
QString PlainToolTip(const QString &text);

// A label: plain text, optional white box with a single border, and a Click event.
class Label : public QLabel
{
    Q_OBJECT
public:
    explicit Label(const QString &caption, QWidget *parent);
    // White background, single-line border, word wrap. A box shows a field of the pool, whose
    // length the design's fixed sizes cannot foresee: its text shrinks to fit (fitText).
    void setBoxed();
    QColor foreColor() const;
    void setForeColor(const QColor &color);

    // Sets the text; a boxed label fits it at once. (Label's own, so that a new text is fitted.)
    void setText(const QString &text);

    // The rectangle QLabel lays its text out in at a font: the contents less the margin and,
    // on a framed label, the indent it derives from the font.
    QRect textRect(const QFont &font) const;

Q_SIGNALS:
    void Click();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyBoxStyle();
    // Takes the largest size, from the full one down to kMinimumLabelPoints by quarter points,
    // at which the whole text fits; what does not fit even at the smallest is offered whole as
    // the tooltip and the accessible description.
    void fitText();

    bool m_boxed = false;
    QColor m_foreColor{0, 0, 0};
    QFont m_fullFont;
    bool m_fitting = false;
    bool m_showsWholeText = false; // the tooltip and description carry the text
    QString m_ownToolTip;
    QString m_ownDescription;
};

} // namespace corvane
