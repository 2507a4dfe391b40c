#pragma once

// Interface languages: language files in the "Languages" folder of the program's data (beside the
// executable, or installed in ../share/plarion/), picked at start-up by the user's interface
// language through LanguageCodes.csv, and the text lookup.

#include "core/wording.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Language files are named after their language and end in this.
inline const QString LanguageFileSuffix = QStringLiteral(".lang.txt");
// The built-in language: it needs no file. The language dialog offers it under this name, and a
// choice of it is named as if it had one: BuiltInLanguage + LanguageFileSuffix.
inline const QString BuiltInLanguage = QStringLiteral("English");

// Loads the language file `name` (relative to the Languages folder), the language the user chose.
// A name that is not among LanguageFileNames(), an empty one included, leaves the pick to the
// user's interface language; the built-in language's name loads no file. Runs once at start-up,
// before any other thread starts. A language file that exists but cannot be read throws Error; the
// language state then names that file and holds no lines, so every lookup returns its key.
void LoadLanguage(const QString& name);

// LoadLanguage with the executable's folder (ending in a separator) and the user's interface
// language identifier given instead of taken from the system.
void LoadLanguageFrom(const QString& executableFolder, quint16 interfaceLanguage,
                      const QString& name);

// Names of the files in `folder` that match "*lang.txt" in any letter case, sorted by code;
// folders and special files are left out.
QStringList FindLanguageFiles(const QString& folder);

// The English `key`'s translation in the loaded language, or `key` itself.
QString Translate(const QString& key);

// The windows' wording: Translate's words, the loaded language's figures, each value set into a
// sentence isolated. Every window text that sets values into a sentence is made through it.
Wording InterfaceWording();

// The loaded language's locale, named by its file's "INFO:Locale" entry ("fa-IR"); English
// (United States) for the built-in language and for a file without a locale Qt knows. Its figures
// are the windows', its direction theirs (right to left for Persian, Hebrew, Arabic).
const QLocale& InterfaceLocale();

// The name a language's file gives itself in its "INFO:Language Name" entry, as its readers write
// it ("Deutsch", "中文（简体）"), from the file's `lines`; `fallback` where it gives none.
QString LanguageName(const QStringList& lines, const QString& fallback);

// The same lookup over any list of lines; an entry with an empty translation yields "".
QString LookupEntry(const QString& key, const QStringList& lines);

// The lines of a language file, read as UTF-8. Throws Error when the file cannot be read.
QStringList ReadLanguageFile(const QString& path);

// The language state. Empty until LoadLanguage runs, fixed afterwards; safe to read from any
// thread started after LoadLanguage, and the references stay valid until the program ends.
const QString& LanguagesFolder();  // the "Languages" folder of the program's data
const QStringList& LanguageFileNames();
const QString& CurrentLanguage();      // the loaded file's name before ".lang.txt"
const QString& CurrentLanguageFile();  // full path; empty when no language is loaded
const QStringList& LanguageLines();
