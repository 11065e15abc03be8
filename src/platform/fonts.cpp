#include "platform/fonts.h"


namespace corvane {

QFont DesignFont(double points)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    return font;
}

QFont DefaultFormFont()
{
    return DesignFont(8.25);
}

} // namespace corvane
