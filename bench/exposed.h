#pragma once

// Ends the event loop once a window has been put on screen (and painted), through a zero
// timer, so that a start-up measurement covers everything up to the first frame.

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace corvane::bench {

class QuitWhenExposed : public QObject
{
public:
    explicit QuitWhenExposed(QWidget &widget)
    {
        QWindow *window = widget.windowHandle();
        if (window && window->isExposed())
            quitSoon();
        else if (window)
            window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            quitSoon();
        }
        return false;
    }

private:
    // Queued behind the expose event, whose handling paints the window.
    static void quitSoon()
    {
        QTimer::singleShot(0, qApp, [] {
            // For telling where the memory goes: the process's mappings, as they stand at the end.
            const QString copy = qEnvironmentVariable("CORVANE_BENCH_SMAPS");
            if (!copy.isEmpty()) {
                QFile in(QStringLiteral("/proc/self/smaps"));
                QFile out(copy);
                if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
                    out.write(in.readAll());
            }
            QCoreApplication::quit();
        });
    }
};

} // namespace corvane::bench
