#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace corvane {

// Where a study window opens: its preferred size, cut to the available area of the screen it
// opens on (the frame allowed for), and centred there.
void PlaceStudyWindow(QWidget *window, const QSize &preferred);

// What a window manager is assumed to add around a window not shown yet: its frame and title bar.
inline constexpr QMargins kAssumedFrame{8, 32, 8, 8};

// The frame of a study window opened next to the trainer, so that the trainer's menu bar stays
// in sight: beside the trainer's frame (right, else left) when the available area has room for
// the window's whole width there, level with the trainer's top as far as the area allows; else
// with its top at `menuBarBottom` (the first row below the trainer's menu bar), from the
// trainer's left edge, and no taller than the area leaves below it. `size` is the window without
// its `frame`; the result is cut to the available area.
QRect StudyWindowFrame(const QRect &available, const QRect &trainerFrame, int menuBarBottom, const QSize &size,
                       const QMargins &frame = kAssumedFrame);

// Moves and sizes a study window (placed by PlaceStudyWindow, whose size it takes as preferred)
// to StudyWindowFrame on the screen's available area.
void PlaceBeside(QWidget *window, const QRect &trainerFrame, int menuBarBottom);

} // namespace corvane
