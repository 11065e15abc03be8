#pragma once

#include <QPixmap>
#include <QWidget>

namespace corvane {

// A question's figure in a study window: drawn as large as the space the layout gives it
// allows, aspect kept, never enlarged past its own size, smoothly scaled. It asks for little
// room, so that a large figure never makes its window grow. A click asks for it whole.
class FigureView : public QWidget
{
    Q_OBJECT
public:
    explicit FigureView(QWidget *parent = nullptr);

    void setPicture(const QPixmap &picture);
    const QPixmap &picture() const { return m_picture; }
    // The size the picture is drawn at in the view's present size.
    QSize shownSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPixmap m_picture;
    QPixmap m_scaled; // m_picture at shownSize(), made when first painted at that size
};

} // namespace corvane
