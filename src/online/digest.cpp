/*
 * Hashes text as 7-bit bytes; RunCheck names its settings file with it.
 */
#include "online/digest.h"

#include <QCryptographicHash>

QString MD5Hex(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text)
        bytes.append(c.unicode() < 128 ? char(c.unicode()) : '?');
    return QString::fromLatin1(
        QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}
