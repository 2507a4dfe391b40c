#include "desktop/windowplace.h"

#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace {

// What the window system's frame is expected to add to a window: a title bar and thin borders.
QSize FrameAllowance(const QWidget* window)
{
    const int border = window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return {2 * border, title + 2 * border};
}

}  // namespace

void CentreOnScreen(QWidget* window)
{
    const QRect area = window->screen()->availableGeometry();
    QPoint place = area.center() - window->rect().center();
    // A window as large as the room left for it keeps its frame on the screen, title bar and all.
    const QSize frame = FrameAllowance(window);
    place.setX(std::max(place.x(), area.left() + frame.width() / 2));
    place.setY(std::max(place.y(), area.top() + frame.height() - frame.width() / 2));
    window->move(place);
}

QSize RoomOnScreen(const QWidget* window)
{
    return window->screen()->availableGeometry().size() - FrameAllowance(window);
}

void FitOnScreen(QWidget* window)
{
    const QSize room = RoomOnScreen(window);
    const QSize design = window->size();
    if (design.width() <= room.width() && design.height() <= room.height())
        return;
    const QList<QWidget*> controls = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    auto* content = new QWidget;
    content->setObjectName(window->objectName() + QStringLiteral("Content"));
    // The layout goes with the widgets it places; the controls placed by hand follow it.
    if (QLayout* layout = window->layout())
        content->setLayout(layout);
    for (QWidget* control : controls) {
        if (control->isWindow() || control->parentWidget() != window)
            continue;
        const bool hidden = control->isHidden();
        control->setParent(content);
        control->setHidden(hidden);
    }
    content->setFixedSize(design);
    auto* scroller = new QScrollArea;
    scroller->setObjectName(window->objectName() + QStringLiteral("Scroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setBackgroundRole(window->backgroundRole());
    scroller->setWidget(content);
    // The window paints its own face below the controls, as before.
    scroller->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    auto* fill = new QVBoxLayout(window);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(scroller);
    // A scroll bar one way takes room the other way, where the screen has it.
    const int bar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QSize fitted = design;
    if (design.width() > room.width())
        fitted.rheight() += bar;
    if (design.height() > room.height())
        fitted.rwidth() += bar;
    window->setFixedSize(fitted.boundedTo(room));
}

void PaintInButtonFace(QWidget* window)
{
    QPalette colours = window->palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    window->setPalette(colours);
}
