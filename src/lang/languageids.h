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

// The identifier of one locale name ("de-DE", "de_AT.UTF-8", "zh-Hant", "pt", "C"), or nothing
// when its language is not in the table. A language without a known country takes its primary
// variant.
std::optional<quint16> LanguageIdentifierFor(const QString& localeName);

// The identifier of the first entry of `uiLanguages` that has one; English (United States) when
// none has.
quint16 LanguageIdentifierFor(const QStringList& uiLanguages);

// The identifier of the user's interface languages (LANGUAGE, then LC_ALL, LC_MESSAGES, LANG).
quint16 UserInterfaceLanguage();
