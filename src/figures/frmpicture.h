#pragma once

#include "pool/figurecatalogue.h"

#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QWidget>

class QLabel;
class QPushButton;

namespace corvane {

// Where the picture window puts a figure that it shows whole, in twips: the picture at the top
// left, OK centred below it, the window in the screen's bottom-right corner.
struct WholePictureLayout
{
    QSize picture; // the bitmap's size, scaled down (aspect kept) only when the screen is too small
    QRect button;
    QRect window;
};
// The window takes the picture plus the catalogue's 200-twip margin each way, and a row below
// the picture for OK; it stays 250 twips clear of each screen edge, as the corner rule places it.
WholePictureLayout LayOutWholePicture(QSize bitmapPixels, QSize screenTwips);

// The picture window: a diagram in an image area that takes the bitmap's size, and "OK".
class frmPicture : public QWidget
{
    Q_OBJECT
public:
    explicit frmPicture(QWidget *parent = nullptr);

    void Command1_Click();

    // Places the window for a figure, before its bitmap loads: fitted to the image area as the
    // last bitmap left it, or moved to the screen's bottom-right corner.
    void placeFor(Placement placement);
    // Shows the bitmap at its own size in the image area, with OK kept on top.
    void showBitmap(const QPixmap &bitmap);
    // Shows an imported pool's figure whole (LayOutWholePicture), OK below it, never over it.
    void showWholePicture(const QPixmap &bitmap);

    QLabel *Image1 = nullptr;
    QPushButton *Command1 = nullptr;
};

} // namespace corvane
