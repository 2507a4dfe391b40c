#pragma once

// Values in the lines of an ini file such as settings.ini: "[Section]" lines open sections, and
// "Key=Value" lines in them hold values. Section and key names ignore the case of A to Z, and
// names and values are trimmed; the first matching line counts. Other lines are left alone.

#include <QString>
#include <QStringList>

#include <optional>

// The value of `key` in `section`, or "" when there is none.
QString IniValue(const QStringList& lines, const QString& section, const QString& key);
// The same, or nothing when there is none.
std::optional<QString> FindIniValue(const QStringList& lines, const QString& section,
                                    const QString& key);

// Where `key` stands in every section named `section`: the indexes of its lines, in order.
QList<qsizetype> IniKeyLines(const QStringList& lines, const QString& section, const QString& key);

// `lines` with `key` in `section` set to `value`: its first line is replaced, or a line is added
// at the end of the section, or the section is added at the end. Every other line stays as it was.
// Throws Error for a value with a line break, which no line can hold.
QStringList WithIniValue(QStringList lines, const QString& section, const QString& key,
                         const QString& value);
