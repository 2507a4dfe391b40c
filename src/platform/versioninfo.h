#pragma once

// Reader of an executable's version-information block (the VS_VERSIONINFO format), found in the
// ".plarion_version" section of our own ELF executables.

#include <QString>
#include <QtGlobal>

struct TEXEVersionData {
    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString InternalName;
    QString LegalCopyright;
    QString LegalTrademarks;
    QString OriginalFileName;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
    QString PrivateBuild;
    QString SpecialBuild;
};

// Fills `data` with the string entries of the first translation. Throws Error with the text
// "System Error.  Code: <n>.\r\n<system text>" when the file has no version information, cannot be
// read, or has no translation table; `data` is then left untouched.
void ReadVersionInfo(const QString& fileName, TEXEVersionData& data);

// The more significant 32 bits of the numeric file version (major << 16 | minor); all bits set
// when the file has no version information.
quint32 GetFileVersion(const QString& fileName);
