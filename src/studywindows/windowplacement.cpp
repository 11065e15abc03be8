/*
 * Sizes and places study windows. PlaceStudyWindow centres a preferred size in the screen's
 * available area. StudyWindowFrame is pure geometry: a frame rectangle beside the trainer, or else
 * under its menu bar. PlaceBeside applies that rectangle to a widget, measuring its real frame
 * once it has been shown.
 */
#include "studywindows/windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace corvane {

void PlaceStudyWindow(QWidget *window, const QSize &preferred)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return window->resize(preferred);
    // Room for a window manager's frame and title bar, which are not known before the window shows.
    const QRect available = screen->availableGeometry().adjusted(8, 32, -8, -8);
    // The minimum hint is itself capped to the area, so expandedTo never grows the window past the
    // screen. For example, a preferred 1200x900 on a 1024x700 area gives 1024x700.
    const QSize least = window->minimumSizeHint().boundedTo(available.size());
    const QSize size = preferred.boundedTo(available.size()).expandedTo(least);
    window->resize(size);
    window->move(available.left() + (available.width() - size.width()) / 2,
                 available.top() + (available.height() - size.height()) / 2);
}

QRect StudyWindowFrame(const QRect &available, const QRect &trainerFrame, int menuBarBottom, const QSize &size,
                       const QMargins &frame)
{
    // The width is capped here, but the height is not. Each branch below caps it to the room it
    // has.
    const int width = std::min(size.width() + frame.left() + frame.right(), available.width());
    const int height = size.height() + frame.top() + frame.bottom();
    const int roomRight = available.right() - trainerFrame.right();
    const int roomLeft = trainerFrame.left() - available.left();
    // Example: the area spans x 0 to 1919, the trainer's right edge is at 1000, and the window is
    // 800 wide. roomRight is 919, so the window starts at x 1001.
    if (roomRight >= width || roomLeft >= width) {
        const int left = roomRight >= width ? trainerFrame.right() + 1 : trainerFrame.left() - width;
        const int shown = std::min(height, available.height());
        // Level with the trainer, lifted when the bottom would leave the area.
        const int top = std::max(available.top(), std::min(trainerFrame.top(), available.bottom() + 1 - shown));
        return {left, top, width, shown};
    }
    // In this fallback the window overlaps the trainer. It starts at the menu bar's bottom, and it
    // is shifted left only when its width would pass the area's right edge.
    const int top = std::clamp(menuBarBottom, available.top(), available.bottom());
    const int left = std::max(available.left(), std::min(trainerFrame.left(), available.right() + 1 - width));
    return {left, top, width, std::min(height, available.bottom() + 1 - top)};
}

void PlaceBeside(QWidget *window, const QRect &trainerFrame, int menuBarBottom)
{
    const QScreen *screen = QGuiApplication::screenAt(trainerFrame.center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    // A window shown before knows its frame; one that never showed takes the assumed one.
    const QMargins frame = window->isVisible() ? QMargins(window->geometry().left() - window->frameGeometry().left(),
                                                          window->geometry().top() - window->frameGeometry().top(),
                                                          window->frameGeometry().right() - window->geometry().right(),
                                                          window->frameGeometry().bottom() - window->geometry().bottom())
                                               : kAssumedFrame;
    const QRect placed = StudyWindowFrame(screen->availableGeometry(), trainerFrame, menuBarBottom, window->size(), frame);
    // resize sets the client area, so the frame margins are taken off the placed rectangle. move,
    // by contrast, takes the frame's corner.
    window->resize(placed.size().shrunkBy(frame));
    // A top-level window's position is that of its frame.
    window->move(placed.topLeft());
}

} // namespace corvane
