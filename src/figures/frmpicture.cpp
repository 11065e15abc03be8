#include "figures/frmpicture.h"

#include "platform/fonts.h"
#include "platform/guarded.h"
#include "platform/runtime.h"
#include "platform/twips.h"

#include <QLabel>
#include <QPushButton>

namespace corvane {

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
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setAccessibleName(QStringLiteral("Diagram"));
    SetTwipsGeometry(Image1, 0, 0, 8822, 5400);

    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    SetTwipsGeometry(Command1, 4320, 5520, 735, 315);
    Command1->raise();
    connect(Command1, &QPushButton::clicked, this, Guarded([this](bool) { Command1_Click(); }));
}

void frmPicture::Command1_Click()
{
    hide();
}

void frmPicture::placeFor(Placement placement)
{
    const QRect window = TwipsGeometry(this);
    if (placement == Placement::SizeToImage) {
        const QRect image = TwipsGeometry(Image1);
        SetTwipsWidth(this, static_cast<int>(static_cast<float>(image.width()) + 200.0f));
        SetTwipsHeight(this, static_cast<int>(static_cast<float>(image.height()) + 200.0f));
    } else {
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
    Command1->raise();
}

} // namespace corvane
