// Parses a date folder format of any bytes and renders times with it, as a date split does: the
// format comes from the settings or the command line, and the regional formats it may refer to
// from the user's locale, carried over from its patterns. Input: the format, then (after NUL
// bytes) the regional short and long date and time formats and a locale's pattern, and the last
// eight bytes are the time.
#include "core/error.h"
#include "split/datefolders.h"
#include "split/dateformat.h"
#include "split/regional.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QLocale>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

QString Part(const QByteArrayList& parts, int index)
{
    return index < parts.size() ? QString::fromUtf8(parts[index]) : QString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qint64 time = 0;
    if (size >= sizeof time) {
        std::memcpy(&time, data + size - sizeof time, sizeof time);
        size -= sizeof time;
    }
    const QByteArrayList parts =
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    static const RegionalSettings english =
        RegionalSettingsFor(QLocale(QLocale::English, QLocale::UnitedStates));
    RegionalSettings regional = english;
    if (parts.size() > 1) {
        regional.shortDateFormat = Part(parts, 1);
        regional.longDateFormat = Part(parts, 2);
        regional.shortTimeFormat = Part(parts, 3);
        regional.longTimeFormat = Part(parts, 4);
    }
    const QString format = Part(parts, 0);

    const DateFolderFormatter formatter(format, regional);
    const QString rendered = formatter.RenderLocal(time);
    // Times within one unit render alike: the folder cache relies on it.
    const qint64 unit = formatter.Unit();
    if (unit <= 0 || 86400000 % unit != 0)
        __builtin_trap();
    constexpr qint64 kFar = qint64(1) << 60;
    if (time > -kFar && time < kFar) {
        const qint64 start = time / unit * unit - (time % unit < 0 ? unit : 0);
        if (formatter.RenderLocal(start) != rendered)
            __builtin_trap();
    }
    // A locale's own pattern, carried over into the format language.
    FormatFromQtPattern(Part(parts, 5), QStringLiteral("/"), QStringLiteral(":"));
    try {
        DateFolders(format, regional).For(time);
    } catch (const Error&) {
        // The documented refusal of a name that leads out of the destination.
    }
    return 0;
}
