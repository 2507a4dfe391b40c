// Reads and rewrites an ini file of any bytes, as the settings are read and written.
#include "core/error.h"
#include "core/inifile.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList lines =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
            .split(QLatin1Char('\n'));
    const QString value = IniValue(lines, QStringLiteral("Main"), QStringLiteral("Language"));
    try {
        WithIniValue(lines, QStringLiteral("Main"), QStringLiteral("Language"), value);
    } catch (const Error&) {
        // The documented refusal of a value that holds a line break.
    }
    return 0;
}
