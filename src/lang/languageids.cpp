#include "lang/languageids.h"

#include <QLocale>

#include <algorithm>
#include <vector>

namespace {

struct LanguageTag {
    const char* language;   // ISO 639, lower case
    const char* script;     // ISO 15924, where the list names one
    const char* territory;  // ISO 3166-1 or UN M.49 region
    quint16 id;
};

// Every identifier of a language in a country, from the published Windows language identifier
// list; by language, then by identifier.
constexpr LanguageTag kLanguageTags[] = {
#include "lang/languageids_table.inc"
};

// An identifier's sublanguage, in its top six bits: 1 marks the language's primary variant
// (German (Germany), Arabic (Saudi Arabia)).
constexpr bool IsPrimaryVariant(quint16 id)
{
    return id >> 10 == 1;
}

struct LocaleParts {
    QString language;
    QString script;
    QString territory;
};

bool IsAsciiLetters(const QString& text)
{
    for (const QChar c : text) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

bool IsAsciiDigits(const QString& text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Splits a BCP 47 tag or a POSIX locale name ("zh-Hant-TW", "de_AT") into its language, script
// and territory; variants and extensions are ignored.
LocaleParts Parse(const QString& name)
{
    const QStringList subtags = QString(name).replace(u'_', u'-').split(u'-');
    LocaleParts parts{subtags.front().toLower(), {}, {}};
    for (qsizetype i = 1; i < subtags.size(); ++i) {
        const QString& subtag = subtags[i];
        if (subtag.size() == 1)  // an extension or private use follows
            break;
        if (subtag.size() == 4 && IsAsciiLetters(subtag))
            parts.script = subtag.left(1).toUpper() + subtag.mid(1).toLower();
        else if ((subtag.size() == 2 && IsAsciiLetters(subtag)) ||
                 (subtag.size() == 3 && IsAsciiDigits(subtag)))
            parts.territory = subtag.toUpper();
    }
    return parts;
}

QString Joined(const LocaleParts& parts)
{
    QString tag = parts.language;
    for (const QString& part : {parts.script, parts.territory}) {
        if (!part.isEmpty())
            tag += u'-' + part;
    }
    return tag;
}

// Qt's view of the locale, where it knows the language: its current code ("no" is "nb", "iw" is
// "he") and, when the name has none, the script it is written in there ("sr_RS" is Cyrillic,
// "zh_TW" Traditional).
void Complete(LocaleParts& parts)
{
    const QLocale locale(Joined(parts));
    if (locale.language() == QLocale::C)
        return;
    parts.language = QLocale::languageToCode(locale.language());
    if (parts.script.isEmpty())
        parts.script = QLocale::scriptToCode(locale.script());
}

const LanguageTag* InTerritory(const std::vector<const LanguageTag*>& rows,
                               const QString& territory)
{
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const LanguageTag* tag) {
        return QLatin1StringView(tag->territory) == territory;
    });
    return row == rows.end() ? nullptr : *row;
}

}  // namespace

std::optional<quint16> LanguageIdentifierFor(const QString& localeName)
{
    // A POSIX name may carry a code set and a modifier after the locale proper; the modifiers
    // "latin" and "cyrillic" name its script.
    qsizetype end = 0;
    while (end < localeName.size() && localeName[end] != u'.' && localeName[end] != u'@')
        ++end;
    const QString name = localeName.left(end);
    if (name == u"C" || name == u"POSIX")
        return kEnglishUnitedStates;

    LocaleParts parts = Parse(name);
    if (parts.language.isEmpty())
        return std::nullopt;
    const QString modifier = localeName.mid(localeName.indexOf(u'@') + 1);
    if (localeName.contains(u'@') && parts.script.isEmpty()) {
        if (modifier == u"latin")
            parts.script = QStringLiteral("Latn");
        else if (modifier == u"cyrillic")
            parts.script = QStringLiteral("Cyrl");
    }
    Complete(parts);

    // The language's rows in the locale's script (a row that names no script serves any).
    std::vector<const LanguageTag*> rows;
    for (const LanguageTag& tag : kLanguageTags) {
        if (QLatin1StringView(tag.language) == parts.language &&
            (tag.script[0] == '\0' || QLatin1StringView(tag.script) == parts.script))
            rows.push_back(&tag);
    }
    if (rows.empty()) {  // a script the list has no identifier for: the language in any
        for (const LanguageTag& tag : kLanguageTags) {
            if (QLatin1StringView(tag.language) == parts.language)
                rows.push_back(&tag);
        }
    }
    if (rows.empty())
        return std::nullopt;

    if (const LanguageTag* row = InTerritory(rows, parts.territory))
        return row->id;
    // No country, or one without an identifier of its own: the language's primary variant, else
    // its country as Qt sees it (Spanish in Spain, Serbian in Serbia), else its first row.
    const auto primary = std::find_if(
        rows.begin(), rows.end(), [](const LanguageTag* tag) { return IsPrimaryVariant(tag->id); });
    if (primary != rows.end())
        return (*primary)->id;
    const QLocale likely(parts.language + u'-' + parts.script);
    if (const LanguageTag* row = InTerritory(rows, QLocale::territoryToCode(likely.territory())))
        return row->id;
    return rows.front()->id;
}

quint16 LanguageIdentifierFor(const QStringList& uiLanguages)
{
    for (const QString& name : uiLanguages) {
        if (const std::optional<quint16> id = LanguageIdentifierFor(name))
            return *id;
    }
    return kEnglishUnitedStates;
}

QStringList InterfaceLocaleNames(const QString& language, const QString& lcAll,
                                 const QString& lcMessages, const QString& lang)
{
    QString locale = lcAll;
    if (locale.isEmpty())
        locale = lcMessages;
    if (locale.isEmpty())
        locale = lang;
    if (locale.isEmpty() || locale == u"C" || locale == u"POSIX")
        return {QStringLiteral("C")};
    const QStringList preferred = language.split(u':', Qt::SkipEmptyParts);
    return preferred.isEmpty() ? QStringList{locale} : preferred;
}

quint16 UserInterfaceLanguage()
{
    return LanguageIdentifierFor(
        InterfaceLocaleNames(qEnvironmentVariable("LANGUAGE"), qEnvironmentVariable("LC_ALL"),
                             qEnvironmentVariable("LC_MESSAGES"), qEnvironmentVariable("LANG")));
}
