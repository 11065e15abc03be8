#pragma once

#include <QSize>

class QWidget;

namespace corvane {

// Where a study window opens: its preferred size, cut to the available area of the screen it
// opens on (the frame allowed for), and centred there.
void PlaceStudyWindow(QWidget *window, const QSize &preferred);

} // namespace corvane
