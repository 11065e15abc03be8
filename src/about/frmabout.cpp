/*
 * Builds the About window: a fixed-size white window covered by a larger black-backed picture
 * label showing the night scene, with white word-wrapped labels and an OK button placed on that
 * picture in twips. Activation changes drive visibility, since becoming active shows the window
 * and losing activation hides it, and OK hides it as well. The button and picture clicks reach
 * their handlers through Guarded.
 */
#include "about/frmabout.h"

#include "platform/fonts.h"
#include "platform/label.h"
#include "platform/runtime.h"
#include "platform/guarded.h"
#include "platform/twips.h"

#include <QEvent>
#include <QImageReader>
#include <QPushButton>

// The picture is a resource of this static library, which must be registered by hand.
static void initAboutResources()
{
    // This sits outside namespace corvane because Q_INIT_RESOURCE cannot be expanded inside a
    // namespace. nightScene calls it before every read.
    Q_INIT_RESOURCE(about);
}

namespace corvane {

namespace {

// The night scene, 537 x 306 pixels, drawn at its own size over the night's blue. Qt's SVG image
// plugin draws it, loaded only now, so that the program links no SVG library.
QPixmap nightScene()
{
    initAboutResources();
    const QSize size(537, 306);
    const QColor night(8, 12, 40);
    QImageReader reader(QStringLiteral(":/about/about-night.svg"), "svg");
    // Only the SVG plugin: guessing the format would load every image plugin first.
    reader.setAutoDetectImageFormat(false);
    // The vector image is rendered straight at 537 x 306, and any transparent parts are filled
    // with the night blue instead of black.
    reader.setScaledSize(size);
    reader.setBackgroundColor(night);
    QImage image = reader.read();
    if (image.isNull()) {
        // Without the plugin the window keeps its colours and words.
        image = QImage(size, QImage::Format_RGB32);
        image.fill(night);
    }
    // Conversion to RGB32 drops any alpha, so the pixmap is opaque whether it came from the plugin
    // or from the filled fallback.
    return QPixmap::fromImage(image.convertToFormat(QImage::Format_RGB32));
}

// Every caller parents these labels to Picture1, so the twips positions are relative to the
// picture. A translucent background without autofill lets the scene show through behind the white
// text.
Label *whiteLabel(QWidget *parent, const QString &name, const QString &text, Qt::Alignment align,
                  int left, int top, int width, int height)
{
    auto *label = new Label(text, parent);
    label->setObjectName(name);
    label->setAlignment(align | Qt::AlignTop);
    label->setWordWrap(true);
    label->setForeColor(QColor(255, 255, 255));
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAutoFillBackground(false);
    SetTwipsGeometry(label, left, top, width, height);
    return label;
}

} // namespace

frmAbout::frmAbout(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral(" About Pennock"));
    setFont(DefaultFormFont());
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(255, 255, 255));
    setPalette(p);
    SetTwipsGeometry(this, 1530, 1545, 5910, 3690);
    // This locks the window at the pixel size the twips geometry just gave it, so the window
    // cannot be resized.
    setFixedSize(size());

    // Larger than the client area, so it fills it; the picture keeps its own size.
    Picture1 = new Label(QString(), this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Picture1->setPixmap(nightScene());
    Picture1->setAccessibleName(QStringLiteral("A radio mast and a hut under the night sky"));
    Picture1->setAutoFillBackground(true);
    QPalette night = Picture1->palette();
    night.setColor(QPalette::Window, QColor(0, 0, 0));
    Picture1->setPalette(night);
    // At 6735 x 5295 twips the picture overflows the 5910 x 3690 window in both directions. Its
    // black palette fills whatever the 537 x 306 scene leaves uncovered.
    SetTwipsGeometry(Picture1, 0, 0, 6735, 5295);

    Label6 = whiteLabel(Picture1, QStringLiteral("Label6"),
                        QStringLiteral("Copyright \u00a9 2026 the Corvane developers"),
                        Qt::AlignHCenter, 1560, 360, 4455, 255);
    Label7 = whiteLabel(Picture1, QStringLiteral("Label7"), QStringLiteral("Free to use and share."),
                        Qt::AlignHCenter, 2400, 600, 2895, 255);
    Label13 = whiteLabel(Picture1, QStringLiteral("Label13"), QStringLiteral("Learn with Corvane"),
                         Qt::AlignLeft, 1920, 840, 2175, 255);
    Label4 = whiteLabel(Picture1, QStringLiteral("Label4"), QStringLiteral("73"), Qt::AlignLeft,
                        4080, 840, 255, 135);
    // Label4 shares the row at top 840 with Label13 and Label8. The 6-point font lets "73" fit its
    // 255 x 135 twips box.
    QFont small(QStringLiteral("Small Fonts"));
    small.setPointSizeF(6);
    Label4->setFont(small);
    Label8 = whiteLabel(Picture1, QStringLiteral("Label8"), QStringLiteral("and good luck!"),
                        Qt::AlignLeft, 4320, 840, 1455, 255);
    Label1 = whiteLabel(Picture1, QStringLiteral("Label1"),
                        QStringLiteral("Also from the Corvane project: corvane-pool, the pool "
                                       "maker's tool. It imports your own question pools and checks "
                                       "them. Its README is in " CORVANE_DOC_DIR "."),
                        Qt::AlignHCenter, 1920, 1440, 3615, 975);

    Command1 = new QPushButton(QStringLiteral("OK"), Picture1);
    Command1->setObjectName(QStringLiteral("Command1"));
    SetTwipsGeometry(Command1, 3480, 2880, 615, 255);

    connect(Command1, &QPushButton::clicked, this, Guarded([this](bool) { Command1_Click(); }));
    connect(Picture1, &Label::Click, this, Guarded([this] { Picture1_Click(); }));
}

// The base class handles the event first. On ActivationChange, the window shows itself when it is
// active and otherwise hides, so any other window of the program becoming active hides this one.
void frmAbout::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            Form_Activate();
        else
            Form_Deactivate();
    }
}

void frmAbout::Form_Activate()
{
    setVisible(true);
}

void frmAbout::Form_Deactivate()
{
    setVisible(false);
}

void frmAbout::Command1_Click()
{
    setVisible(false);
    DoEvents();
    hide();
}

// Clicks on the picture are connected but handled with no effect.
void frmAbout::Picture1_Click()
{
}

} // namespace corvane
