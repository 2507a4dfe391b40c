#pragma once

// The pictures of menus and buttons: PNGs built into the program under ":/pictures/", each with
// an "@2x" variant for screens of double density. The windows show these alone, so that they look
// alike on every desktop.

#include <QIcon>
#include <QString>

// Our own picture `name`.
QIcon Picture(const QString& name);
