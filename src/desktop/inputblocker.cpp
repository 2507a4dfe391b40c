#include "desktop/inputblocker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSinglePointEvent>
#include <QWidget>
#include <QWindow>

InputBlocker::InputBlocker(QWidget* window, QWidget* open) : window_(window), open_(open)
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
        return widget->window() == window_ && !ForOpen(watched, event);
    if (const auto* handle = qobject_cast<QWindow*>(watched))
        return handle == window_->windowHandle() && !ForOpen(watched, event);
    return false;
}

bool InputBlocker::ForOpen(QObject* watched, QEvent* event) const
{
    if (open_ == nullptr || !open_->isVisible())
        return false;
    if (auto* widget = qobject_cast<QWidget*>(watched))
        return widget == open_ || open_->isAncestorOf(widget);
    // At the window system's window only a pointer's place tells the control.
    const auto* pointer = dynamic_cast<const QSinglePointEvent*>(event);
    return pointer != nullptr && QRect(open_->mapTo(window_, QPoint(0, 0)), open_->size())
                                     .contains(pointer->position().toPoint());
}
