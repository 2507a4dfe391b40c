#pragma once

#include <QFont>

// The font of the windows' design, Tahoma, at `pixels` pixels high (at 96 dots per inch).
QFont DesignFont(int pixels);
