#pragma once

#include <QFont>

namespace corvane {

// The family that stands in for the design's "MS Sans Serif", a Windows bitmap font: Liberation
// Sans has metrics close to it and scales to any size (Debian's fonts-liberation2). Without it
// the default sans-serif family takes its place.
inline constexpr auto kDesignFontFamily = "Liberation Sans";

// A font of the design, at its point size, in the stand-in family.
QFont DesignFont(double points);
// The windows' default font.
QFont DefaultFormFont();

} // namespace corvane
