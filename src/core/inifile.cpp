/*
 * Reads and edits the lines of an ini file in place, without building any other structure from
 * them. OpensSection recognises header lines and HoldsKey key lines. FindSection locates the first
 * section with a name and FindKey the first key in it, and FindIniValue and WithIniValue build on
 * both. IniKeyLines instead scans every section of that name. WithIniValue takes the lines by
 * value and returns the edited copy.
 */
#include "core/inifile.h"

#include "core/error.h"
#include "core/text.h"

#include <optional>

namespace {

// The name, lowered, of the section that `line` opens; nothing when it opens none.
std::optional<QString> OpensSection(const QString& line)
{
    const QString trimmed = Trimmed(line);
    if (!trimmed.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(u']');
    // A header without ']' takes the rest of the line as its name: "[ Main" and "[Main ]" both
    // give "main".
    return AsciiLower(Trimmed(trimmed.mid(1, close < 0 ? -1 : close - 1)));
}

bool HoldsKey(const QString& line, const QString& key)
{
    const qsizetype equals = line.indexOf(u'=');
    // The key is only the text before the first '=', so "Path=a=b" holds the key "path".
    return equals >= 0 && AsciiLower(Trimmed(line.left(equals))) == AsciiLower(key);
}

// Where `section`'s lines lie in `lines`: from its first line after the header to `end`;
// `begin` is -1 when the section is missing.
struct Range {
    qsizetype begin = -1;
    qsizetype end = -1;
};

Range FindSection(const QStringList& lines, const QString& section)
{
    Range range;
    const QString wanted = AsciiLower(section);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<QString> name = OpensSection(lines[i]);
        if (!name)
            continue;
        // The first header after the match ends the range, even one of the same name, so a later
        // duplicate section is never searched here.
        if (range.begin >= 0) {
            range.end = i;
            return range;
        }
        if (*name == wanted)
            range.begin = i + 1;
    }
    // Reached when the found section runs to the end of the lines; when no section matched,
    // `begin` stays -1 and callers ignore `end`.
    range.end = lines.size();
    return range;
}

qsizetype FindKey(const QStringList& lines, Range range, const QString& key)
{
    for (qsizetype i = range.begin; i < range.end; ++i) {
        if (HoldsKey(lines[i], key))
            return i;
    }
    return -1;
}

}  // namespace

QString IniValue(const QStringList& lines, const QString& section, const QString& key)
{
    return FindIniValue(lines, section, key).value_or(QString());
}

std::optional<QString> FindIniValue(const QStringList& lines, const QString& section,
                                    const QString& key)
{
    const Range range = FindSection(lines, section);
    if (range.begin < 0)
        return std::nullopt;
    const qsizetype at = FindKey(lines, range, key);
    if (at < 0)
        return std::nullopt;
    // The value is everything after the first '=', trimmed: " Path = a=b " gives "a=b".
    return Trimmed(lines[at].sliced(lines[at].indexOf(u'=') + 1));
}

QList<qsizetype> IniKeyLines(const QStringList& lines, const QString& section, const QString& key)
{
    const QString wanted = AsciiLower(section);
    QList<qsizetype> found;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Each header switches `inSection` on or off, so keys from every section of the same name
        // are collected, unlike FindSection.
        if (const std::optional<QString> name = OpensSection(lines[i]))
            inSection = *name == wanted;
        else if (inSection && HoldsKey(lines[i], key))
            found << i;
    }
    return found;
}

QStringList WithIniValue(QStringList lines, const QString& section, const QString& key,
                         const QString& value)
{
    // The value is refused before any line is touched, so a failed call changes nothing.
    if (value.contains(u'\r') || value.contains(u'\n'))
        throw Error(QStringLiteral("The value \"%1\" cannot be kept in a settings file: it holds a "
                                   "line break")
                        .arg(value));
    const QString line = key + u'=' + value;
    const Range range = FindSection(lines, section);
    if (range.begin < 0) {
        // The new header keeps the section name's case as passed in.
        lines << u'[' + section + u']' << line;
        return lines;
    }
    if (const qsizetype at = FindKey(lines, range, key); at >= 0) {
        // The whole line is rewritten with `key` as passed, so the old spacing and the key's old
        // case are lost.
        lines[at] = line;
        return lines;
    }
    // After the section's last line that is not blank, so that a blank line before the next
    // section stays there.
    qsizetype end = range.end;
    // Example: lines "[A]", "a=1", "", "[B]": `end` steps back from the "[B]" header past the
    // blank line, so the new key goes right after "a=1".
    while (end > range.begin && Trimmed(lines[end - 1]).isEmpty())
        --end;
    lines.insert(end, line);
    return lines;
}
