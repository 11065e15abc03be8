/*
 * Clicks the button as soon as a keyboard request arrives, instead of running QPushButton's
 * animated down-then-release cycle. A plain shortcut calls click() directly, and so do Space,
 * Return and Enter when no modifier other than the keypad one is held. The Space release, which
 * would otherwise finish a second click, is swallowed.
 */
#include "studywindows/instantbutton.h"

#include <QKeyEvent>
#include <QShortcutEvent>

namespace corvane {

InstantButton::InstantButton(const QString &text, const QString &objectName, const QString &accessibleName,
                             QWidget *parent)
    : QPushButton(text, parent)
{
    setObjectName(objectName);
    setAccessibleName(accessibleName);
}

namespace {

bool isPressKey(const QKeyEvent *event)
{
    // Keypad Enter carries KeypadModifier, so that bit alone is ignored; any other modifier, such
    // as Shift+Space, leaves the key to QPushButton.
    if (event->modifiers() & ~Qt::KeypadModifier)
        return false;
    return event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

bool InstantButton::event(QEvent *event)
{
    // An ambiguous shortcut is left to QPushButton's own handling.
    if (event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent *>(event)->isAmbiguous()) {
        if (isEnabled()) {
            if (focusPolicy() & Qt::TabFocus)
                setFocus(Qt::ShortcutFocusReason);
            click();
        }
        return true;
    }
    return QPushButton::event(event);
}

void InstantButton::keyPressEvent(QKeyEvent *event)
{
    if (!isPressKey(event)) {
        QPushButton::keyPressEvent(event);
        return;
    }
    event->accept();
    // An auto-repeated press is accepted but does not click, so holding a key down gives one
    // click.
    if (!event->isAutoRepeat())
        click();
}

void InstantButton::keyReleaseEvent(QKeyEvent *event)
{
    // The press did the click; a held Space must not press again on release.
    if (event->key() == Qt::Key_Space && !(event->modifiers() & ~Qt::KeypadModifier)) {
        event->accept();
        return;
    }
    QPushButton::keyReleaseEvent(event);
}

} // namespace corvane
