#pragma once

#include <QString>

// `text` without the characters of codes 0 to 32 at either end (blanks and control characters).
QString Trimmed(const QString& text);
