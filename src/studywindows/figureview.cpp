/*
 * Draws one pixmap scaled to fit the widget's contents and caches the scaled copy in m_scaled
 * until the drawn size in device pixels changes. setPicture clears that cache and hides the
 * whole-picture window. A left click released inside the view calls showWhole, which creates the
 * frmPicture on first use as a child of the view's window and reuses it after that.
 */
#include "studywindows/figureview.h"

#include "figures/frmpicture.h"
#include "platform/guarded.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace corvane {

FigureView::FigureView(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Figure"));
    setAccessibleDescription(QStringLiteral("Click to see the figure whole"));
    setToolTip(QStringLiteral("Click to see the figure whole"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void FigureView::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    m_scaled = QPixmap();
    hideWhole();
    updateGeometry();
    update();
}

void FigureView::showWhole()
{
    // Without a picture, no window is opened.
    if (m_picture.isNull())
        return;
    // m_whole is a QPointer, so if the picture window has been destroyed it reads null and a new
    // one is made.
    if (!m_whole)
        m_whole = new frmPicture(window());
    m_whole->showWholePicture(m_picture);
    m_whole->show();
    m_whole->raise();
    m_whole->activateWindow();
}

frmPicture *FigureView::pictureWindow() const
{
    return m_whole;
}

void FigureView::hideWhole()
{
    if (m_whole)
        m_whole->hide();
}

QSize FigureView::shownSize() const
{
    if (m_picture.isNull())
        return QSize();
    const QSize room = contentsRect().size();
    const QSize own = m_picture.deviceIndependentSize().toSize();
    // Nothing is drawn while the layout gives the view no room.
    if (room.isEmpty() || own.isEmpty())
        return QSize();
    // The scale is the smallest of 1 and the two room ratios. A 400x300 figure in a 200x200 room
    // gets 0.5, not 0.667, and is drawn at 200x150; in an 800x800 room it gets 1 and stays
    // 400x300.
    const double scale = std::min({1.0, static_cast<double>(room.width()) / own.width(),
                                   static_cast<double>(room.height()) / own.height()});
    // Rounded down and kept at least 1 pixel per side, so a very thin figure still has a size.
    return QSize(std::max(1, static_cast<int>(std::floor(own.width() * scale))),
                 std::max(1, static_cast<int>(std::floor(own.height() * scale))));
}

QSize FigureView::sizeHint() const
{
    // Small on purpose: the window's size decides the figure's, never the other way round.
    const QSize own = m_picture.isNull() ? QSize(160, 120) : m_picture.deviceIndependentSize().toSize();
    return own.boundedTo(QSize(160, 120));
}

QSize FigureView::minimumSizeHint() const
{
    // The minimum is 48x36 unless the hint is smaller: a 30x20 figure asks for 30x20.
    return QSize(48, 36).boundedTo(sizeHint());
}

void FigureView::paintEvent(QPaintEvent *)
{
    const QSize size = shownSize();
    if (size.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    // At ratio 2, a 200x150 drawn size needs 400x300 device pixels; when that equals the picture's
    // own size, the original is used without scaling.
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    if (m_scaled.size() != pixels) {
        m_scaled = pixels == m_picture.size()
                       ? m_picture
                       : m_picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // With the ratio set, drawPixmap paints the copy at its logical size rather than at its
        // pixel size.
        m_scaled.setDevicePixelRatio(ratio);
    }
    const QRect room = contentsRect();
    // Centered in the room: 300 wide with a 200-wide figure gives a left offset of 50.
    const QPoint at(room.left() + (room.width() - size.width()) / 2, room.top() + (room.height() - size.height()) / 2);
    QPainter painter(this);
    painter.drawPixmap(at, m_scaled);
}

void FigureView::mouseReleaseEvent(QMouseEvent *event)
{
    // The release must land inside the view, so a press dragged out before release opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        Guarded([this] { showWhole(); })();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace corvane
