#include "desktop/inputblocker.h"

#include <QCoreApplication>
#include <QDropEvent>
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

namespace {

// A drag's events are no input events to Qt, but a drop changes a control all the same.
bool IsDrop(const QEvent& event)
{
    return event.type() == QEvent::DragEnter || event.type() == QEvent::DragMove ||
           event.type() == QEvent::Drop;
}

}  // namespace

bool InputBlocker::eventFilter(QObject* watched, QEvent* event)
{
    const bool drop = IsDrop(*event);
    if (!event->isInputEvent() && !drop)
        return false;
    // Input reaches the window system's window first, then the control under it.
    bool aimedHere = false;
    if (const auto* widget = qobject_cast<QWidget*>(watched))
        aimedHere = widget->window() == window_;
    else if (const auto* handle = qobject_cast<QWindow*>(watched))
        aimedHere = handle == window_->windowHandle();
    if (!aimedHere)
        return false;
    // Refused, so that the pointer shows it while it hovers and the source keeps what it dragged.
    if (drop) {
        static_cast<QDropEvent*>(event)->ignore();
        return true;
    }
    return !ForOpen(watched, event);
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
