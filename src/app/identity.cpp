/*
 * Holds the program's identity and data location in file-scope strings that the start-up functions
 * fill and the accessors return by reference. ReadIdentity takes the company and product from the
 * executable's version information and the version from its file version. ChooseDataFolder picks
 * where the data lives. OpenSettingsIni then reads settings.ini from that folder, so it relies on
 * both of the others having run first.
 */
#include "app/identity.h"

#include "app/error.h"
#include "app/text.h"
#include "app/versioninfo.h"
#include "platform/appdata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

QString Company;
QString Product;
QString Title;
QString Version;
QString Folder;
QStringList Settings;

QString WithTrailingSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// A missing file, or anything that is not a file, reads as empty.
QStringList ReadUtf8Lines(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return {};
    const QByteArray bytes = ReadFileBytes(path);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    // The error is checked after decoding the whole buffer, so an invalid sequence anywhere in the
    // file rejects it.
    if (decoder.hasError())
        throw Error(QStringLiteral("The file \"%1\" is not UTF-8 text").arg(path));
    return SplitLines(text);
}

}  // namespace

const QString& AppCompany()
{
    return Company;
}
const QString& AppProduct()
{
    return Product;
}
const QString& AppTitle()
{
    return Title;
}
const QString& AppVersion()
{
    return Version;
}
const QString& DataFolder()
{
    return Folder;
}
const QStringList& SettingsIni()
{
    return Settings;
}

void ReadIdentity(const QString& executable)
{
    TEXEVersionData data;
    ReadVersionInfo(executable, data);
    Company = data.CompanyName;
    Product = data.ProductName;
    const quint32 version = GetFileVersion(executable);
    // The high 16 bits are the major number and the low 16 the minor: 0x00010002 gives "1.2".
    Version = QStringLiteral("%1.%2").arg(version >> 16).arg(version & 0xFFFFu);
    Title = Company + QStringLiteral(" - ") + Product;
}

void ChooseDataFolder(const QString& programFolder)
{
    if (IsFolderWritable(programFolder)) {
        Folder = WithTrailingSlash(programFolder);
        return;
    }
    const QString company = platform::RoamingAppDataFolder() + u'/' + Company;
    const QString product = company + u'/' + Product;
    // Each level is made separately because QDir::mkdir creates only the last component of a path.
    QDir().mkdir(company);
    QDir().mkdir(product);
    Folder = product + u'/';
}

void OpenSettingsIni()
{
    const QString path = Folder + QStringLiteral("settings.ini");
    try {
        Settings = ReadUtf8Lines(path);
    } catch (const Error&) {
        QFile::remove(path);
        Settings = ReadUtf8Lines(path);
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

QString OnlineHelpUrl(const QString& product)
{
    // With A-Z lowered and blanks turned into dashes, "Split Files" becomes "split-files",
    // followed by a closing "/".
    QString slug = AsciiLower(product);
    slug.replace(u' ', u'-');
    return QStringLiteral("http://" PLARION_WEB_HOST "/help/") + slug + u'/';
}
