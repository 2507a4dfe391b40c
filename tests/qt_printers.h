#pragma once

// Lets GoogleTest print Qt strings readably in failure messages. Included into every test program
// by the build (see tests/CMakeLists.txt).

#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
