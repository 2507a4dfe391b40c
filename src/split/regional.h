#pragma once

// The regional values that date folder names are made from.

#include <QLocale>
#include <QString>

#include <array>

struct RegionalSettings {
    std::array<QString, 12> shortMonthNames;
    std::array<QString, 12> longMonthNames;
    std::array<QString, 7> shortDayNames;  // Sunday first
    std::array<QString, 7> longDayNames;   // Sunday first
    QString dateSeparator;
    QString timeSeparator;
    // Formats in the date-format language of dateformat.h (not in Qt's pattern syntax).
    QString shortDateFormat;
    QString longDateFormat;
    QString shortTimeFormat;
    QString longTimeFormat;
    QString amDesignator;
    QString pmDesignator;
    QString eraName;  // of the Gregorian calendar
};

// The values of `locale`, its Qt date and time patterns carried over into the date-format
// language; what has no counterpart there (a time-zone field, say) is dropped.
RegionalSettings RegionalSettingsFor(const QLocale& locale);

// The locale whose values serve as the regional settings for the system locale `system`: itself,
// except that C and POSIX (a blank as date separator, no names of their own) are taken as
// English (United States), as the interface language takes them.
QLocale RegionalLocaleFor(const QLocale& system);

// The user's current regional settings (LC_ALL, LC_TIME, LANG as usual).
RegionalSettings CurrentRegionalSettings();

// Carries a Qt date or time pattern over into the date-format language. A time-zone field is
// dropped together with the blanks and brackets that only set it apart; literal text that equals
// `dateSeparator` or `timeSeparator` becomes "/" or ":", so that it comes out as that separator.
QString FormatFromQtPattern(const QString& pattern, const QString& dateSeparator,
                            const QString& timeSeparator);
