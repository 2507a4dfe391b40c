#pragma once

#include <QString>

// MD5 of `text` taken one byte per character, as 7-bit ASCII ("?" for any character above 127),
// as 32 upper-case hexadecimal digits.
QString MD5Hex(const QString& text);
