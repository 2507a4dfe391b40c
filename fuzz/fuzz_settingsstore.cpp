// Reads a settings store of any bytes and writes a value into it, as the update check does: the
// user's "ShowUpdate" must read the same before and after.
#include "online/settingsstore.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("store.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();

    const QString section = QStringLiteral("Settings");
    const SettingsStore store(path);
    const QString before =
        store.ReadString(section, QStringLiteral("ShowUpdate"), QStringLiteral("-"));
    store.ReadInteger(section, QStringLiteral("LastUpdateCheckCount"), 0);
    store.WriteString(section, QStringLiteral("HowMany"), QStringLiteral("7"));
    if (store.ReadString(section, QStringLiteral("ShowUpdate"), QStringLiteral("-")) != before ||
        store.ReadInteger(section, QStringLiteral("HowMany"), 0) != 7)
        std::abort();
    return 0;
}
