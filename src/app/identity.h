#pragma once

// Who the program is and where it keeps its data. Start-up sets every value once, on the
// interface thread, before any other thread starts; afterwards they are only read.

#include <QString>
#include <QStringList>

// The version information's "CompanyName" and "ProductName".
const QString& AppCompany();
const QString& AppProduct();
// AppCompany + " - " + AppProduct: the main window's caption.
const QString& AppTitle();
// Major and minor number of the executable's file version, "1.0" for 1.0.0.0.
const QString& AppVersion();
// The folder of settings.ini, ending in "/".
const QString& DataFolder();
// The lines of settings.ini as read at start-up.
const QStringList& SettingsIni();

// The start-up steps, in this order. ReadIdentity throws when the executable carries no version
// information, and then leaves every value as it was.
void ReadIdentity(const QString& executable);
// The program's folder when it is writable, else the per-user folder + company + product, whose
// levels are made here (failures ignored).
void ChooseDataFolder(const QString& programFolder);
// Reads DataFolder() + "settings.ini" as UTF-8. A file that cannot be read or decoded is deleted
// and read again, now missing and so empty; a second failure throws.
void OpenSettingsIni();

// True when a new file can be made in `folder`: the probe "chk.tmp" is created exclusively and
// removed at once, so a leftover "chk.tmp" makes the folder count as not writable.
bool IsFolderWritable(const QString& folder);

// The online help page of `product`: its name with A-Z lowered and blanks turned into "-".
QString OnlineHelpUrl(const QString& product);
