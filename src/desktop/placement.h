#pragma once

// Placing a window's controls as its design names and places them.

#include <QLatin1String>

// `widget` named `name`, the name the window's tests find it by.
template <class Widget>
Widget* Named(Widget* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// `widget` named `name`, at the given place and size within its parent.
template <class Widget>
Widget* AtPlace(Widget* widget, const char* name, int left, int top, int width, int height)
{
    widget->setGeometry(left, top, width, height);
    return Named(widget, name);
}
