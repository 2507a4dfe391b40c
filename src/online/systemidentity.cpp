/*
 * Describes the system for the update request. Each public getter reads the platform and hands the
 * raw parts to a matching *For function, which only formats them, so tests can feed in their own
 * parts.
 */
#include "online/systemidentity.h"

#include "platform/systeminfo.h"

#include <QMessageAuthenticationCode>
#include <QRegularExpression>

namespace {

// Our application id: the same machine gives other programs unrelated identifiers.
constexpr char ApplicationId[] = "\x6f\x2a\x91\xd4\x3b\x5e\x4c\x07\xa8\x13\xe6\x52\x9d\xc0\x71\xb8";

}  // namespace

QString LocaleCode()
{
    return LocaleCodeFor(QLocale::system());
}

QString LocaleCodeFor(const QLocale& locale)
{
    // A locale such as de_DE gives "de" and "DE", which become "de-DE".
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage ||
        locale.territory() == QLocale::AnyTerritory)
        return QStringLiteral("xx");
    const QString language = QLocale::languageToCode(locale.language());
    const QString country = QLocale::territoryToCode(locale.territory());
    // A language or territory without a code gives an empty text here, which also maps to "xx".
    if (language.isEmpty() || country.isEmpty())
        return QStringLiteral("xx");
    return language + u'-' + country;
}

QString OsDescription()
{
    return OsDescriptionFor(platform::OsName(), platform::KernelRelease(),
                            platform::Is64BitSystem());
}

QString OsDescriptionFor(const QString& name, const QString& kernelRelease, bool is64Bit)
{
    // "6.1.0-18-amd64" captures 6, 1 and 0. In "5.15" the third group is absent, and its empty
    // capture reads as 0. No match at all gives 0.0.0.
    static const QRegularExpression numbers(QStringLiteral(R"(^(\d+)\.(\d+)(?:\.(\d+))?)"));
    const QRegularExpressionMatch match = numbers.match(kernelRelease);
    const auto number = [&](int group) { return match.captured(group).toInt(); };
    return QStringLiteral("%1 (Version %2.%3, Build %4, %5)")
        .arg(name)
        .arg(number(1))
        .arg(number(2))
        .arg(number(3))
        .arg(is64Bit ? QStringLiteral("64-bit Edition") : QStringLiteral("32-bit Edition"));
}

QString GetMachineGuid()
{
    return MachineGuidFor(platform::MachineId());
}

QString MachineGuidFor(const QByteArray& machineId)
{
    // An image not yet booted holds "uninitialized" or nothing: no machine id yet.
    static const QRegularExpression form(QStringLiteral("\\A[0-9a-fA-F]{32}\n?\\z"));
    // fromLatin1 turns every byte into one character, so any byte that is not a hexadecimal digit
    // fails the pattern. A single trailing newline, as a machine-id file ends, is allowed.
    if (!form.match(QString::fromLatin1(machineId)).hasMatch())
        return {};
    // Qt takes the message first: the program's 16 bytes (sizeof less the terminating NUL) are the
    // message, and the machine id's 16 raw bytes are the key. Only the first 16 of the 32-byte MAC
    // are kept.
    QByteArray id = QMessageAuthenticationCode::hash(
                        QByteArray(ApplicationId, sizeof ApplicationId - 1),
                        QByteArray::fromHex(machineId.trimmed()), QCryptographicHash::Sha256)
                        .first(16);
    // Marked as a random (version 4) UUID, as systemd marks its derived ids.
    id[6] = char((id[6] & 0x0F) | 0x40);
    // The top two bits become 10, the variant of RFC 4122 UUIDs.
    id[8] = char((id[8] & 0x3F) | 0x80);
    const QByteArray hex = id.toHex();
    // 8 + 4 + 4 + 4 + 12 slices use up all 32 hexadecimal digits.
    return QString::fromLatin1(hex.first(8) + '-' + hex.sliced(8, 4) + '-' + hex.sliced(12, 4) +
                               '-' + hex.sliced(16, 4) + '-' + hex.sliced(20));
}
