#pragma once

#include <QFont>

// The windows' font: Tahoma, as designed, at `pixels` pixels high.
QFont DesignFont(int pixels);
