/*
 * Builds design fonts at fractional point sizes; the windows' default is 8.25 points.
 */
#include "platform/fonts.h"

namespace corvane {

QFont DesignFont(double points)
{
    QFont font(QString::fromLatin1(kDesignFontFamily));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    return font;
}

QFont DefaultFormFont()
{
    return DesignFont(8.25);
}

} // namespace corvane
