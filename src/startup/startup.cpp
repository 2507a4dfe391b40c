#include "startup/startup.h"

#include "core/error.h"
#include "core/identity.h"
#include "core/inifile.h"
#include "core/text.h"
#include "lang/language.h"
#include "platform/appdata.h"
#include "platform/readfile.h"
#include "platform/replacefile.h"
#include "platform/versioninfo.h"

#include <QDir>
#include <QFile>

namespace {

QString WithTrailingSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// Where settings.ini keeps the language chosen in the language dialog.
const QString LanguageSection = QStringLiteral("Language");
const QString LanguageFileKey = QStringLiteral("File");
// ... and whether a split keeps a shot's files together.
const QString SplitSection = QStringLiteral("Split");
const QString KeepTogetherKey = QStringLiteral("KeepTogether");

QString SettingsIniPath()
{
    return DataFolder() + QStringLiteral("settings.ini");
}

// The lines of settings.ini: none where no regular file is there (a link is not followed, a FIFO
// never opened), and none where it is not UTF-8 text unless `mustBeUtf8`, which throws then. Throws
// when the file cannot be read or is larger than any settings file.
QStringList ReadSettingsLines(const QString& path, bool mustBeUtf8)
{
    platform::TextLines text;
    try {
        text =
            platform::ReadTextLines(QFile::encodeName(path), kMaxInputFileSize, kMaxInputFileSize);
    } catch (const Error& error) {
        throw Error(QStringLiteral("The file \"%1\" cannot be read: %2").arg(path, error.text()));
    }
    if (!text.whole)
        throw Error(QStringLiteral("The file \"%1\" cannot be read: it is larger than %2 bytes")
                        .arg(path)
                        .arg(kMaxInputFileSize));
    if (text.utf8)
        return text.lines;
    if (mustBeUtf8)
        throw Error(QStringLiteral("The file \"%1\" is not UTF-8 text").arg(path));
    return {};
}

// Sets `key` in `section` of settings.ini, every other line as it was; `withoutFolder` is the
// failure where there is no data folder.
void KeepIniValue(const QString& section, const QString& key, const QString& value,
                  const QString& withoutFolder)
{
    // Without a data folder the path would be relative, and the file would land anywhere.
    if (DataFolder().isEmpty())
        throw Error(withoutFolder);
    const QString path = SettingsIniPath();
    const QStringList lines = WithIniValue(ReadSettingsLines(path, false), section, key, value);
    try {
        platform::ReplaceFile(QFile::encodeName(path), (lines.join(u'\n') + u'\n').toUtf8());
    } catch (const Error& error) {
        throw Error(
            QStringLiteral("The file \"%1\" cannot be written: %2").arg(path, error.text()));
    }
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
        identity.settingsIni = ReadSettingsLines(path, true);
    } catch (const Error&) {
        QFile::remove(path);
        identity.settingsIni = ReadSettingsLines(path, true);
    }
    PublishIdentity(std::move(identity));
}

void LoadChosenLanguage()
{
    LoadLanguage(IniValue(SettingsIni(), LanguageSection, LanguageFileKey));
}

void KeepChosenLanguage(const QString& fileName)
{
    KeepIniValue(LanguageSection, LanguageFileKey, fileName,
                 QStringLiteral("The language cannot be kept: there is no data folder"));
}

bool ChosenKeepTogether()
{
    return IniValue(SettingsIni(), SplitSection, KeepTogetherKey) == u"1";
}

void KeepChosenKeepTogether(bool keep)
{
    KeepIniValue(SplitSection, KeepTogetherKey, keep ? QStringLiteral("1") : QStringLiteral("0"),
                 QStringLiteral("The choice cannot be kept: there is no data folder"));
}

bool IsFolderWritable(const QString& folder)
{
    QFile probe(WithTrailingSlash(folder) + QStringLiteral("chk.tmp"));
    if (!probe.open(QIODevice::ReadWrite | QIODevice::NewOnly))
        return false;
    probe.remove();
    return true;
}
