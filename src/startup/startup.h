#pragma once

// The start-up steps, in this order: the program's identity (core/identity.h), its data folder and
// settings.ini, and the interface language; and the language choice kept for the next start.

#include <QString>

// Reads company, product and version from the executable's version information and publishes
// them with the title. Throws when the executable carries none, and then publishes nothing.
void ReadIdentity(const QString& executable);
// The program's folder when it is writable, else the per-user folder + company + product, whose
// missing levels are all made here (failures ignored).
void ChooseDataFolder(const QString& programFolder);
// Reads DataFolder() + "settings.ini" as UTF-8. A file that cannot be read or decoded is deleted
// and read again, now missing and so empty; a second failure throws. What is there and is no
// regular file (a link, a FIFO) reads as empty and is left alone.
void OpenSettingsIni();

// Loads the interface language the user chose in the language dialog, as kept in SettingsIni();
// with none kept, or one whose file is gone, the user's interface language picks.
void LoadChosenLanguage();
// Keeps `fileName` in DataFolder() + "settings.ini" as the chosen interface language of the next
// start. The file is read again and replaced whole, atomically, every other line as it was (a link
// or FIFO there is replaced, never written through); a file that is not UTF-8 (start-up would
// delete it) is replaced by the choice alone. Throws Error when it cannot be read or written, or
// when there is no data folder.
void KeepChosenLanguage(const QString& fileName);

// Whether a split keeps a shot's files together (File > Keep a Shot's Files Together), as kept in
// SettingsIni(): "KeepTogether=1" in the section "[Split]"; off where nothing else is kept.
bool ChosenKeepTogether();
// Keeps that choice in settings.ini for the next start, as KeepChosenLanguage keeps its own, and
// throws as it does.
void KeepChosenKeepTogether(bool keep);

// True when a new file can be made in `folder`: the probe "chk.tmp" is created exclusively and
// removed at once, so a leftover "chk.tmp" makes the folder count as not writable.
bool IsFolderWritable(const QString& folder);
