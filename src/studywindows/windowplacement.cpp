#include "studywindows/windowplacement.h"

#include <QScreen>
#include <QWidget>

namespace corvane {

void PlaceStudyWindow(QWidget *window, const QSize &preferred)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return window->resize(preferred);
    // Room for a window manager's frame and title bar, which are not known before the window shows.
    const QRect available = screen->availableGeometry().adjusted(8, 32, -8, -8);
    const QSize least = window->minimumSizeHint().boundedTo(available.size());
    const QSize size = preferred.boundedTo(available.size()).expandedTo(least);
    window->resize(size);
    window->move(available.left() + (available.width() - size.width()) / 2,
                 available.top() + (available.height() - size.height()) / 2);
}

} // namespace corvane
