#include "lang/languageids.h"

#include <QLocale>

namespace {

struct LanguageTag {
    const char* language;   // ISO 639, lower case
    const char* script;     // ISO 15924, only where the language is written in two scripts
    const char* territory;  // ISO 3166-1 or UN M.49 region
    quint16 id;
};

// From the published Windows language identifier list ([MS-LCID]). The first row of a language is
// its primary variant, taken when the country is missing or unknown.
constexpr LanguageTag kLanguageTags[] = {
    {"en", "", "US", 1033},
    {"en", "", "GB", 2057},
    {"en", "", "AU", 3081},
    {"en", "", "CA", 4105},
    {"en", "", "NZ", 5129},
    {"en", "", "IE", 6153},
    {"en", "", "ZA", 7177},
    {"en", "", "JM", 8201},
    {"en", "", "029", 9225},
    {"en", "", "BZ", 10249},
    {"en", "", "TT", 11273},
    {"en", "", "ZW", 12297},
    {"en", "", "PH", 13321},
    {"en", "", "IN", 16393},
    {"en", "", "MY", 17417},
    {"en", "", "SG", 18441},

    {"de", "", "DE", 1031},
    {"de", "", "CH", 2055},
    {"de", "", "AT", 3079},
    {"de", "", "LU", 4103},
    {"de", "", "LI", 5127},

    {"fr", "", "FR", 1036},
    {"fr", "", "BE", 2060},
    {"fr", "", "CA", 3084},
    {"fr", "", "CH", 4108},
    {"fr", "", "LU", 5132},
    {"fr", "", "MC", 6156},
    {"fr", "", "RE", 8204},
    {"fr", "", "CD", 9228},
    {"fr", "", "SN", 10252},
    {"fr", "", "CM", 11276},
    {"fr", "", "CI", 12300},
    {"fr", "", "ML", 13324},
    {"fr", "", "MA", 14348},
    {"fr", "", "HT", 15372},

    {"tr", "", "TR", 1055},

    {"sq", "", "AL", 1052},

    {"ar", "", "SA", 1025},
    {"ar", "", "IQ", 2049},
    {"ar", "", "EG", 3073},
    {"ar", "", "LY", 4097},
    {"ar", "", "DZ", 5121},
    {"ar", "", "MA", 6145},
    {"ar", "", "TN", 7169},
    {"ar", "", "OM", 8193},
    {"ar", "", "YE", 9217},
    {"ar", "", "SY", 10241},
    {"ar", "", "JO", 11265},
    {"ar", "", "LB", 12289},
    {"ar", "", "KW", 13313},
    {"ar", "", "AE", 14337},
    {"ar", "", "BH", 15361},
    {"ar", "", "QA", 16385},

    {"bg", "", "BG", 1026},

    {"zh", "Hans", "CN", 2052},
    {"zh", "Hant", "TW", 1028},
    {"zh", "Hant", "HK", 3076},
    {"zh", "Hans", "SG", 4100},
    {"zh", "Hant", "MO", 5124},

    {"cs", "", "CZ", 1029},

    {"nl", "", "NL", 1043},
    {"nl", "", "BE", 2067},

    {"fi", "", "FI", 1035},

    {"el", "", "GR", 1032},

    {"he", "", "IL", 1037},

    {"hu", "", "HU", 1038},

    {"it", "", "IT", 1040},
    {"it", "", "CH", 2064},

    {"ja", "", "JP", 1041},

    {"ko", "", "KR", 1042},

    {"fa", "", "IR", 1065},

    {"pl", "", "PL", 1045},

    {"pt", "", "BR", 1046},
    {"pt", "", "PT", 2070},

    {"ru", "", "RU", 1049},
    {"ru", "", "MD", 2073},

    {"sl", "", "SI", 1060},

    // Spain with the modern sort order; 1034 is the traditional sort, which no locale name selects.
    {"es", "", "ES", 3082},
    {"es", "", "MX", 2058},
    {"es", "", "GT", 4106},
    {"es", "", "CR", 5130},
    {"es", "", "PA", 6154},
    {"es", "", "DO", 7178},
    {"es", "", "VE", 8202},
    {"es", "", "CO", 9226},
    {"es", "", "PE", 10250},
    {"es", "", "AR", 11274},
    {"es", "", "EC", 12298},
    {"es", "", "CL", 13322},
    {"es", "", "UY", 14346},
    {"es", "", "PY", 15370},
    {"es", "", "BO", 16394},
    {"es", "", "SV", 17418},
    {"es", "", "HN", 18442},
    {"es", "", "NI", 19466},
    {"es", "", "PR", 20490},
    {"es", "", "US", 21514},
    {"es", "", "419", 22538},
    {"es", "", "CU", 23562},

    {"sv", "", "SE", 1053},
    {"sv", "", "FI", 2077},

    {"uk", "", "UA", 1058},
};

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

// Splits a BCP 47 tag or a POSIX locale name ("zh-Hant-TW", "de_AT.UTF-8@euro") into its language,
// script and territory; variants and extensions are ignored.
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

}  // namespace

std::optional<quint16> LanguageIdentifierFor(const QString& localeName)
{
    // A POSIX name may carry a code set and a modifier after the locale proper.
    qsizetype end = 0;
    while (end < localeName.size() && localeName[end] != u'.' && localeName[end] != u'@')
        ++end;
    const QString name = localeName.left(end);
    if (name == u"C" || name == u"POSIX")
        return kEnglishUnitedStates;

    // The row matching most closely, territory before script; ties go to the earlier row, so a
    // language alone gets its primary variant.
    const LocaleParts parts = Parse(name);
    const LanguageTag* best = nullptr;
    int bestScore = -1;
    for (const LanguageTag& tag : kLanguageTags) {
        if (QLatin1StringView(tag.language) != parts.language)
            continue;
        const int score = (QLatin1StringView(tag.territory) == parts.territory ? 2 : 0) +
                          (QLatin1StringView(tag.script) == parts.script ? 1 : 0);
        if (score > bestScore) {
            best = &tag;
            bestScore = score;
        }
    }
    if (best == nullptr)
        return std::nullopt;
    return best->id;
}

quint16 LanguageIdentifierFor(const QStringList& uiLanguages)
{
    for (const QString& name : uiLanguages) {
        if (const std::optional<quint16> id = LanguageIdentifierFor(name))
            return *id;
    }
    return kEnglishUnitedStates;
}

quint16 UserInterfaceLanguage()
{
    return LanguageIdentifierFor(QLocale::system().uiLanguages());
}
