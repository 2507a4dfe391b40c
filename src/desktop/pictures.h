#pragma once

// The pictures of menus and buttons: PNGs built into the program under ":/pictures/", each with
// an "@2x" variant for screens of double density.

#include <QIcon>
#include <QString>

// Our own picture `name`.
QIcon Picture(const QString& name);

// A picture of the desktop's icon theme where it has one, else our own.
QIcon ThemedPicture(const QString& themeName, const QString& name);
