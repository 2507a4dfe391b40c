/*
 * Builds the windows' font from a list of font families and a height in pixels, so that the
 * platform's font matching picks the first family it can use.
 */
#include "desktop/designfont.h"

#include <QStringList>

QFont DesignFont(int pixels)
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(pixels);
    return font;
}
