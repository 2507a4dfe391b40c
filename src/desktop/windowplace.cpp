#include "desktop/windowplace.h"

#include <QScreen>
#include <QWidget>

void CentreOnScreen(QWidget* window)
{
    window->move(window->screen()->availableGeometry().center() - window->rect().center());
}

void PaintInButtonFace(QWidget* window)
{
    QPalette colours = window->palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    window->setPalette(colours);
}
