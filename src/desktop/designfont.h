#pragma once

#include <QFont>

// The windows' font, Tahoma, `pixels` high at 96 dots per inch, asked of the system's fonts by
// its family name; with fallbacks for the scripts it lacks (Arabic, Hebrew, CJK), which also stand
// in for it where the system has no Tahoma.
QFont DesignFont(int pixels);
