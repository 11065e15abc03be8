#pragma once

#include "data/figurecatalogue.h"

#include <QPixmap>
#include <QWidget>

class QLabel;
class QPushButton;

namespace corvane {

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

    QLabel *Image1 = nullptr;
    QPushButton *Command1 = nullptr;
};

} // namespace corvane
