#include "desktop/inputblocker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

InputBlocker::InputBlocker(QWidget* window) : window_(window)
{
    QCoreApplication::instance()->installEventFilter(this);
}

InputBlocker::~InputBlocker()
{
    QCoreApplication::processEvents();  // what arrived meanwhile is swallowed too
    QCoreApplication::instance()->removeEventFilter(this);
}

bool InputBlocker::eventFilter(QObject* watched, QEvent* event)
{
    if (!event->isInputEvent())
        return false;
    // Input reaches the window system's window first, then the control under it.
    if (const auto* widget = qobject_cast<QWidget*>(watched))
        return widget->window() == window_;
    if (const auto* handle = qobject_cast<QWindow*>(watched))
        return handle == window_->windowHandle();
    return false;
}
