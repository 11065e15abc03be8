#include "trainer/windowicon.h"

#include <QImageReader>
#include <QPixmap>

// The icons are a resource of this static library, which must be registered by hand.
static void initWindowIconResources()
{
    Q_INIT_RESOURCE(windowicon);
}

namespace corvane {

QIcon WindowIcon()
{
    initWindowIconResources();
    QIcon icon;
    for (const int size : {16, 32, 64, 128}) {
        // Read as PNG, not guessed from the name: guessing would load every image plugin first.
        QImageReader reader(QStringLiteral(":/trainer/corvane-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace corvane
