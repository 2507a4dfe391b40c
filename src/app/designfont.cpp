#include "app/designfont.h"

#include <QStringList>

QFont DesignFont(int pixels)
{
    QFont font;
    // Tahoma as designed; the others give the glyphs it lacks (Arabic, Hebrew, CJK).
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(pixels);
    return font;
}
