#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace corvane {

class frmPicture;

// A question's figure in a study window: drawn as large as the space the layout gives it
// allows, aspect kept, never enlarged past its own size, smoothly scaled. It asks for little
// room, so that a large figure never makes its window grow. A click shows it whole in a picture
// window of the view's window.
class FigureView : public QWidget
{
    Q_OBJECT
public:
    explicit FigureView(QWidget *parent = nullptr);

    // Another picture (or none) also hides the whole one of the picture before.
    void setPicture(const QPixmap &picture);
    const QPixmap &picture() const { return m_picture; }
    // The size the picture is drawn at in the view's present size.
    QSize shownSize() const;

    // Shows the picture whole, in the picture window opened the first time.
    void showWhole();
    void hideWhole();
    frmPicture *pictureWindow() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPixmap m_picture;
    QPixmap m_scaled; // m_picture at shownSize(), made when first painted at that size
    QPointer<frmPicture> m_whole;
};

} // namespace corvane
