/*
 * Turns a label into a clickable link that runs its action on a left-button release.
 */
#include "desktop/linklabel.h"

#include <QMouseEvent>

#include <utility>

LinkLabel::LinkLabel(const QString& text, QWidget* parent, std::function<void()> onClick)
    : QLabel(text, parent), onClick_(std::move(onClick))
{
}

void LinkLabel::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A release dragged off the label runs nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        onClick_();
}
