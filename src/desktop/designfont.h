#pragma once

#include <QFont>

// The windows' font, Tahoma, `pixels` high at 96 dots per inch, with fallbacks for the scripts it
// lacks (Arabic, Hebrew, CJK).
QFont DesignFont(int pixels);
