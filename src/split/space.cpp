/*
 * Measures files and tells amounts of bytes. BytesInBlocks rounds a size up to whole blocks.
 * ShortByteAmount scales an amount by 1024 into one unit, and ByteAmountText adds the exact count.
 * NoRoomText builds the message for a run that does not fit.
 */
#include "split/space.h"

#include "split/splitwords.h"

#include <limits>

qint64 BytesInBlocks(qint64 size, qint64 blockSize)
{
    // A zero or negative size gives 0, and a block size of 0 or 1 means no rounding. For example,
    // 5000 bytes in 4096-byte blocks is 2 blocks, so 8192 bytes.
    if (size <= 0 || blockSize <= 1)
        return qMax<qint64>(size, 0);
    const qint64 blocks = size / blockSize + (size % blockSize != 0 ? 1 : 0);
    // This check keeps the multiplication from overflowing, and the result saturates at the
    // largest qint64.
    if (blocks > std::numeric_limits<qint64>::max() / blockSize)
        return std::numeric_limits<qint64>::max();
    return blocks * blockSize;
}

namespace {

// The exact figure: "1 byte", "13,312,000,000 bytes".
QString Bytes(qint64 bytes, const Wording& wording)
{
    return wording.Count(bytes, QStringLiteral("1 byte"), QStringLiteral("%1 bytes"));
}

}  // namespace

QString ShortByteAmount(qint64 bytes, const Wording& wording)
{
    if (bytes < 1024)
        return Bytes(bytes, wording);
    static const char* const kUnits[] = {"%1 KB", "%1 MB", "%1 GB", "%1 TB", "%1 PB", "%1 EB"};
    double amount = double(bytes) / 1024;
    int unit = 0;
    // 1023.96 KB would show as "1024.0 KB": the next unit takes it.
    while (amount >= 1023.95 && unit < 5) {
        amount /= 1024;
        ++unit;
    }
    return wording.Sentence(QLatin1String(kUnits[unit]), {wording.Decimal(amount)});
}

QString ByteAmountText(qint64 bytes, const Wording& wording)
{
    if (bytes < 1024)
        return ShortByteAmount(bytes, wording);
    return ShortByteAmount(bytes, wording) + QStringLiteral(" (") + Bytes(bytes, wording) + u')';
}

QString NoRoomText(PlacementMode mode, qint64 needed, qint64 free)
{
    return QStringLiteral("The files to %1 need %2, but only %3 %4 free on the destination's disk")
        .arg(QLatin1String(WordOf(mode)), ByteAmountText(needed), ByteAmountText(free),
             free == 1 ? QStringLiteral("is") : QStringLiteral("are"));
}
