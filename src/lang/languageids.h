#pragma once

// The user's interface language as a 16-bit Windows language identifier (LCID), the number that
// LanguageCodes.csv maps to a language file.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// English (United States): the built-in language, also taken for C, POSIX and any language the
// identifier table does not know.
inline constexpr quint16 kEnglishUnitedStates = 1033;

// The identifier of one locale name ("de-DE", "de_AT.UTF-8", "zh-Hant", "sr_RS", "pt", "C"), or
// nothing when the language has no identifier. A name without a script is taken in the script Qt
// knows for it; a language without a country, or with one that has no identifier of its own,
// takes its primary variant, else the country Qt knows for it.
std::optional<quint16> LanguageIdentifierFor(const QString& localeName);

// The identifier of the first entry of `uiLanguages` that has one; English (United States) when
// none has.
quint16 LanguageIdentifierFor(const QStringList& uiLanguages);

// The user's interface locale names, read as gettext reads them: the list in LANGUAGE (names
// parted by colons) where it has one, else the locale of messages (LC_ALL, else LC_MESSAGES, else
// LANG); LANGUAGE counts for nothing when that locale is C or POSIX, or is not set.
QStringList InterfaceLocaleNames(const QString& language, const QString& lcAll,
                                 const QString& lcMessages, const QString& lang);

// The identifier of the user's interface languages, from the environment as above.
quint16 UserInterfaceLanguage();
