#pragma once

#include <QIcon>

namespace corvane {

// The program's icon for its windows, from PNGs rendered from the SVG when building, at the
// sizes an X window is given: drawing the SVG would load Qt Svg and render them at every start.
QIcon WindowIcon();

} // namespace corvane
