/*
 * Shows a diagram bitmap in a window whose OK button hides it. showBitmap sizes the image area to
 * the bitmap and puts OK back at its design place, and placeFor, in a separate call, sizes or
 * moves the window using whatever image area is current. showWholePicture instead gets one layout
 * from LayOutWholePicture, a pure function of the bitmap's pixels and the screen's twips, and sets
 * the image, the button and the window from it together.
 */
#include "figures/frmpicture.h"

#include "platform/label.h"

#include "platform/fonts.h"
#include "platform/guarded.h"
#include "platform/runtime.h"
#include "platform/twips.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {
// OK's design rectangle in twips as left, top, width and height; the constructor and showBitmap
// both put the button back here.
const QRect kDesignButton(4320, 5520, 735, 315);
constexpr int kImageMargin = 200;   // the catalogue's rule: window = image + 200 each way
constexpr int kButtonGap = 120;     // between the picture and OK, as in the design
constexpr int kCornerInset = 250;   // from the screen's edges, as the corner rule places it
} // namespace

WholePictureLayout LayOutWholePicture(QSize bitmapPixels, QSize screenTwips)
{
    const int extraWidth = kImageMargin;
    // Below the picture come the gap, OK's 315-twip height and the bottom margin: 635 twips in
    // all.
    const int extraHeight = kButtonGap + kDesignButton.height() + kImageMargin;
    // The largest picture that fits with the corner inset on both sides: a 15360 by 11520 twip
    // screen leaves 14660 by 10385 twips.
    const QSize room(screenTwips.width() - 2 * kCornerInset - extraWidth,
                     screenTwips.height() - 2 * kCornerInset - extraHeight);
    // At least one pixel each way, so the divisions below never divide by zero.
    const QSize bitmap(std::max(bitmapPixels.width(), 1), std::max(bitmapPixels.height(), 1));
    // Capped at 1.0, so a bitmap is only ever shrunk, and one factor serves both axes: a bitmap
    // 29320 twips wide in that 14660-twip room gets 0.5. A room of zero or less gives a factor of
    // zero or less, and the lambda then keeps one pixel.
    const double scale = std::min({1.0, static_cast<double>(room.width()) / PxToTwips(bitmap.width()),
                                   static_cast<double>(room.height()) / PxToTwips(bitmap.height())});
    // Whole pixels, so that the scaled pixmap and the image area have the same size.
    const auto scaled = [scale](int px) { return std::max(1, static_cast<int>(std::floor(px * scale))); };

    WholePictureLayout layout;
    layout.picture = QSize(PxToTwips(scaled(bitmap.width())), PxToTwips(scaled(bitmap.height())));
    // Never narrower than OK plus the margin on both sides, 1135 twips, so a thin picture still
    // leaves room for the button.
    const int width = std::max(layout.picture.width() + extraWidth, kDesignButton.width() + 2 * kImageMargin);
    const int height = layout.picture.height() + extraHeight;
    // OK is centred across the window, 120 twips below the picture.
    layout.button = QRect(QPoint((width - kDesignButton.width()) / 2, layout.picture.height() + kButtonGap),
                          kDesignButton.size());
    layout.window = QRect(screenTwips.width() - width - kCornerInset,
                          screenTwips.height() - height - kCornerInset, width, height);
    return layout;
}

frmPicture::frmPicture(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmPicture"));
    setFont(DefaultFormFont());
    setWindowTitle(QStringLiteral("Use This Picture"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(255, 255, 255));
    setPalette(p);
    SetTwipsGeometry(this, 60, 345, 8985, 6060);

    // The image area does not stretch: a loaded bitmap gives it the bitmap's size.
    Image1 = PlainLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setAccessibleName(QStringLiteral("Diagram"));
    SetTwipsGeometry(Image1, 0, 0, 8822, 5400);

    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    SetTwipsGeometry(Command1, kDesignButton.left(), kDesignButton.top(), kDesignButton.width(),
                     kDesignButton.height());
    // The image area can grow over OK's place, so the button is lifted above the label.
    Command1->raise();
    connect(Command1, &QPushButton::clicked, this, Guarded([this](bool) { Command1_Click(); }));
}

void frmPicture::Command1_Click()
{
    // Hiding keeps the window and its widgets, so the same window can show the next figure.
    hide();
}

void frmPicture::placeFor(Placement placement)
{
    const QRect window = TwipsGeometry(this);
    // Each call does one thing: it either resizes the window or moves it. Resizing reads the image
    // area as the last showBitmap or showWholePicture left it.
    if (placement == Placement::SizeToImage) {
        const QRect image = TwipsGeometry(Image1);
        SetTwipsWidth(this, static_cast<int>(static_cast<float>(image.width()) + 200.0f));
        SetTwipsHeight(this, static_cast<int>(static_cast<float>(image.height()) + 200.0f));
    } else {
        // Moving uses the window's size as it is now and does not change that size.
        SetTwipsLeft(this, static_cast<int>(static_cast<float>(ScreenWidth())
                                            - static_cast<float>(window.width()) - 250.0f));
        SetTwipsTop(this, static_cast<int>(static_cast<float>(ScreenHeight())
                                           - static_cast<float>(window.height()) - 250.0f));
    }
}

void frmPicture::showBitmap(const QPixmap &bitmap)
{
    Image1->setVisible(true);
    Image1->setPixmap(bitmap);
    SetTwipsGeometry(Image1, 0, 0, PxToTwips(bitmap.width()), PxToTwips(bitmap.height()));
    // Only the image area follows the bitmap; OK returns to its design place and the window keeps
    // its size.
    SetTwipsGeometry(Command1, kDesignButton.left(), kDesignButton.top(), kDesignButton.width(),
                     kDesignButton.height());
    Command1->raise();
}

void frmPicture::showWholePicture(const QPixmap &bitmap)
{
    const WholePictureLayout layout = LayOutWholePicture(bitmap.size(), QSize(ScreenWidth(), ScreenHeight()));
    // Back to pixels for the pixmap; when that round trip gives the bitmap's own size, the bitmap
    // is shown unscaled.
    const QSize picturePx(TwipsToPx(layout.picture.width()), TwipsToPx(layout.picture.height()));
    // The layout kept the aspect to the pixel; scaling to its exact size fills the image area.
    const QPixmap shown = picturePx == bitmap.size()
                              ? bitmap
                              : bitmap.scaled(picturePx, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    Image1->setVisible(true);
    Image1->setPixmap(shown);
    SetTwipsGeometry(Image1, 0, 0, layout.picture.width(), layout.picture.height());
    SetTwipsGeometry(Command1, layout.button.left(), layout.button.top(), layout.button.width(),
                     layout.button.height());
    SetTwipsGeometry(this, layout.window.left(), layout.window.top(), layout.window.width(),
                     layout.window.height());
}

} // namespace corvane
