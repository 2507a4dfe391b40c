#pragma once

// The start-up steps that fix the program's identity (core/identity.h), in this order.

#include <QString>

// Reads company, product and version from the executable's version information and publishes
// them with the title. Throws when the executable carries none, and then publishes nothing.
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
