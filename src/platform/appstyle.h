#pragma once

namespace corvane {

// Puts the program's style on the application: the platform's own, with the few standard icons
// the main window needs at start drawn here. The styles read theirs from PNG files by name, and
// a picture read by name has Qt load every image plugin (Qt Svg among them) to ask about it.
void UseAppStyle();

} // namespace corvane
