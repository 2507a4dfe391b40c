#include "startup/startup.h"

#include "core/error.h"
#include "core/identity.h"
#include "core/inifile.h"
#include "core/text.h"
#include "lang/language.h"
#include "platform/appdata.h"
#include "platform/journalfiles.h"
#include "platform/replacefile.h"
#include "platform/versioninfo.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <optional>

namespace {

QString WithTrailingSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// Where settings.ini keeps the language chosen in the language dialog.
const QString LanguageSection = QStringLiteral("Language");
const QString LanguageFileKey = QStringLiteral("File");

QString SettingsIniPath()
{
    return DataFolder() + QStringLiteral("settings.ini");
}

// A missing file, or anything that is not a regular file, reads as empty: a link is not followed,
// a FIFO never opened. Throws when the file cannot be read, or is larger than any settings file.
QByteArray ReadIfFile(const QString& path)
{
    const QByteArray systemPath = QFile::encodeName(path);
    QByteArray bytes;
    try {
        platform::FileState state;
        if (!platform::LookUpState(systemPath, false, state) || !state.regular)
            return {};
        const auto tooLarge = [] {
            return Error(QStringLiteral("it is larger than %1 bytes").arg(kMaxInputFileSize));
        };
        if (state.size > kMaxInputFileSize)
            throw tooLarge();
        platform::ReadInPieces(systemPath, [&](const char* data, qsizetype size) {
            if (bytes.size() + size > kMaxInputFileSize)
                throw tooLarge();  // it grew meanwhile
            bytes.append(data, size);
        });
    } catch (const Error& error) {
        throw Error(QStringLiteral("The file \"%1\" cannot be read: %2").arg(path, error.text()));
    }
    return bytes;
}

// The lines of `bytes`, or nothing when they are not UTF-8.
std::optional<QStringList> Utf8Lines(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return SplitLines(text);
}

QStringList ReadUtf8Lines(const QString& path)
{
    std::optional<QStringList> lines = Utf8Lines(ReadIfFile(path));
    if (!lines)
        throw Error(QStringLiteral("The file \"%1\" is not UTF-8 text").arg(path));
    return *lines;
}

}  // namespace

void ReadIdentity(const QString& executable)
{
    TEXEVersionData data;
    ReadVersionInfo(executable, data);
    Identity identity = CurrentIdentity();
    identity.company = data.CompanyName;
    identity.product = data.ProductName;
    const quint32 version = GetFileVersion(executable);
    identity.version = QStringLiteral("%1.%2").arg(version >> 16).arg(version & 0xFFFFu);
    identity.title = identity.company + QStringLiteral(" - ") + identity.product;
    PublishIdentity(std::move(identity));
}

void ChooseDataFolder(const QString& programFolder)
{
    Identity identity = CurrentIdentity();
    if (IsFolderWritable(programFolder)) {
        identity.dataFolder = WithTrailingSlash(programFolder);
    } else {
        // Every missing level is made, the per-user base too (a fresh account has no ~/.config).
        const QString product =
            platform::RoamingAppDataFolder() + u'/' + identity.company + u'/' + identity.product;
        QDir().mkpath(product);
        identity.dataFolder = product + u'/';
    }
    PublishIdentity(std::move(identity));
}

void OpenSettingsIni()
{
    Identity identity = CurrentIdentity();
    const QString path = SettingsIniPath();
    try {
        identity.settingsIni = ReadUtf8Lines(path);
    } catch (const Error&) {
        QFile::remove(path);
        identity.settingsIni = ReadUtf8Lines(path);
    }
    PublishIdentity(std::move(identity));
}

void LoadChosenLanguage()
{
    LoadLanguage(IniValue(SettingsIni(), LanguageSection, LanguageFileKey));
}

void KeepChosenLanguage(const QString& fileName)
{
    // Without a data folder the path would be relative, and the file would land anywhere.
    if (DataFolder().isEmpty())
        throw Error(QStringLiteral("The language cannot be kept: there is no data folder"));
    const QString path = SettingsIniPath();
    const QStringList lines = WithIniValue(Utf8Lines(ReadIfFile(path)).value_or(QStringList()),
                                           LanguageSection, LanguageFileKey, fileName);
    try {
        platform::ReplaceFile(QFile::encodeName(path), (lines.join(u'\n') + u'\n').toUtf8());
    } catch (const Error& error) {
        throw Error(
            QStringLiteral("The file \"%1\" cannot be written: %2").arg(path, error.text()));
    }
}

bool IsFolderWritable(const QString& folder)
{
    QFile probe(WithTrailingSlash(folder) + QStringLiteral("chk.tmp"));
    if (!probe.open(QIODevice::ReadWrite | QIODevice::NewOnly))
        return false;
    probe.remove();
    return true;
}
