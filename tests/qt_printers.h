#pragma once

// Lets GoogleTest print Qt strings readably in failure messages. Included into every test program
// by the build (see tests/CMakeLists.txt).

#include <QByteArray>
#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Bytes as text, each byte outside printable ASCII as \xHH, so that paths that are not UTF-8 show.
inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    *os << '"';
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\')
            *os << c;
        else
            *os << "\\x" << kHex[byte >> 4] << kHex[byte & 15];
    }
    *os << '"';
}
