#include "split/space.h"

#include "split/splitwords.h"

#include <QLocale>

#include <limits>

qint64 BytesInBlocks(qint64 size, qint64 blockSize)
{
    if (size <= 0 || blockSize <= 1)
        return qMax<qint64>(size, 0);
    const qint64 blocks = size / blockSize + (size % blockSize != 0 ? 1 : 0);
    if (blocks > std::numeric_limits<qint64>::max() / blockSize)
        return std::numeric_limits<qint64>::max();
    return blocks * blockSize;
}

QString ShortByteAmount(qint64 bytes)
{
    if (bytes < 1024)
        return QLocale(QLocale::English).toString(bytes) +
               (bytes == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double amount = double(bytes) / 1024;
    int unit = 0;
    // 1023.96 KB would show as "1024.0 KB": the next unit takes it.
    while (amount >= 1023.95 && unit < 5) {
        amount /= 1024;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(amount, 0, 'f', 1).arg(QLatin1String(kUnits[unit]));
}

QString ByteAmountText(qint64 bytes)
{
    if (bytes < 1024)
        return ShortByteAmount(bytes);
    return QStringLiteral("%1 (%2 bytes)")
        .arg(ShortByteAmount(bytes), QLocale(QLocale::English).toString(bytes));
}

QString NoRoomText(PlacementMode mode, qint64 needed, qint64 free)
{
    return QStringLiteral("The files to %1 need %2, but only %3 %4 free on the destination's disk")
        .arg(QLatin1String(WordOf(mode)), ByteAmountText(needed), ByteAmountText(free),
             free == 1 ? QStringLiteral("is") : QStringLiteral("are"));
}
