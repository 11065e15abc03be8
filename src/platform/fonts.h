#pragma once

#include <QFont>

namespace corvane {

// A font of the design; a family the machine lacks ("MS Sans Serif") falls back to the
// default sans-serif family at the same size.
QFont DesignFont(double points);
// The windows' default font.
QFont DefaultFormFont();

} // namespace corvane
