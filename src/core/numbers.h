#pragma once

#include <QString>
#include <QtGlobal>

// Reads a signed 64-bit integer the way the split panel's limit fields are read: optional leading
// blanks, an optional sign, then decimal digits or a hexadecimal number after "$", "x" or "0x".
// Anything else, the empty text included, throws Error("'<text>' is not a valid integer value").
qint64 StrToInt64(const QString& text);
