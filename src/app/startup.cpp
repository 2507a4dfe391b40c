/*
 * Fixes the program's identity step by step. Each step takes CurrentIdentity, changes some fields
 * and publishes the whole identity again, so each step sees what the earlier ones published. The
 * data folder's fallback path uses the company and product that ReadIdentity set, and settings.ini
 * is read from that folder. Two helpers support the steps: one reads a file as UTF-8 lines, the
 * other probes whether a folder is writable.
 */
#include "app/startup.h"

#include "core/error.h"
#include "core/identity.h"
#include "core/text.h"
#include "platform/appdata.h"
#include "platform/versioninfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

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
    // Any invalid byte fails the whole file, not just its line; OpenSettingsIni catches this
    // throw.
    if (decoder.hasError())
        throw Error(QStringLiteral("The file \"%1\" is not UTF-8 text").arg(path));
    return SplitLines(text);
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
    // Example: a version of 0x00020005 gives "2.5", the high 16 bits before the dot and the low 16
    // after it.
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
        const QString company = platform::RoamingAppDataFolder() + u'/' + identity.company;
        const QString product = company + u'/' + identity.product;
        // The company level is made first because mkdir makes one level only; it returns false for
        // a folder that already exists, and that result is ignored.
        QDir().mkdir(company);
        QDir().mkdir(product);
        identity.dataFolder = product + u'/';
    }
    PublishIdentity(std::move(identity));
}

void OpenSettingsIni()
{
    Identity identity = CurrentIdentity();
    const QString path = identity.dataFolder + QStringLiteral("settings.ini");
    try {
        identity.settingsIni = ReadUtf8Lines(path);
    } catch (const Error&) {
        // With the bad file removed, the second read finds nothing and returns empty; if the
        // removal fails, that read throws out of this function.
        QFile::remove(path);
        identity.settingsIni = ReadUtf8Lines(path);
    }
    PublishIdentity(std::move(identity));
}

bool IsFolderWritable(const QString& folder)
{
    QFile probe(WithTrailingSlash(folder) + QStringLiteral("chk.tmp"));
    // NewOnly fails when the file already exists, so nothing already in the folder is opened or
    // overwritten.
    if (!probe.open(QIODevice::ReadWrite | QIODevice::NewOnly))
        return false;
    // QFile::remove closes the probe before deleting it.
    probe.remove();
    return true;
}
