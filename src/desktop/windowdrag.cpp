/*
 * Moves its window by the pointer's travel on the screen between mouse events filtered from each
 * watched surface. The last pointer position is kept in dx_ and dy_ while dragging_ is set.
 */
#include "desktop/windowdrag.h"

#include <QMouseEvent>
#include <QWidget>

WindowDrag::WindowDrag(QWidget* window) : QObject(window), window_(window) {}

void WindowDrag::Watch(QWidget* surface)
{
    surface->installEventFilter(this);
}

bool WindowDrag::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::MiddleButton) {
            dragging_ = true;
            const QPoint at = mouse->globalPosition().toPoint();
            dx_ = at.x();
            dy_ = at.y();
        }
        // The press is swallowed even for other buttons, so the surface never sees it.
        return true;
    }
    case QEvent::MouseMove:
        if (dragging_) {
            const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            // A pointer going from (100,50) to (103,48) moves the window by (3,-2).
            window_->move(window_->pos() + at - QPoint(dx_, dy_));
            dx_ = at.x();
            dy_ = at.y();
        }
        return true;
    case QEvent::MouseButtonRelease:
        dragging_ = false;
        return true;
    default:
        return false;
    }
}
