#pragma once

// Interface languages: language files in the "Languages" folder beside the executable, picked at
// start-up by the user's interface language through LanguageCodes.csv, and the text lookup.

#include <QString>
#include <QStringList>

// Picks (empty `name`) or names the language file to load, relative to the Languages folder, and
// loads it. Runs once at start-up, before any other thread starts.
void LoadLanguage(const QString& name);

// The English `key`'s translation in the loaded language, or `key` itself.
QString Translate(const QString& key);

// The same lookup over any list of lines; an entry with an empty translation yields "".
QString LookupEntry(const QString& key, const QStringList& lines);
