// The language-code table of any bytes: as a locale name from the environment, looked up in the
// table of Windows language identifiers, and as Languages/LanguageCodes.csv, which maps an
// identifier to a language file.
#include "lang/language.h"
#include "lang/languageids.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = QString::fromUtf8(bytes);
    LanguageIdentifierFor(text);
    const QStringList parts = text.split(QChar(0));
    LanguageIdentifierFor(
        InterfaceLocaleNames(parts.value(0), parts.value(1), parts.value(2), parts.value(3)));

    static const QTemporaryDir folder;
    static const bool made = [] {
        QDir().mkpath(folder.filePath(QStringLiteral("Languages")));
        WriteFile(folder.filePath(QStringLiteral("Languages/German.lang.txt")), "{Split}Teilen\n");
        return true;
    }();
    (void)made;
    WriteFile(folder.filePath(QStringLiteral("Languages/LanguageCodes.csv")), bytes);
    LoadLanguageFrom(folder.path() + u'/', 1031, QString());
    if (!CurrentLanguage().isEmpty() && CurrentLanguage() != QStringLiteral("German"))
        std::abort();  // only a listed file is ever taken
    return 0;
}
