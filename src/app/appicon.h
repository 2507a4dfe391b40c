#pragma once

// The desktop program's icon, shown by its windows and by the desktop's menus and task bars.

#include <QIcon>

// The icon of the desktop's theme for the program's id where the theme has one (an installed
// program puts its own there), else the pictures built into the program.
QIcon ApplicationIcon();
