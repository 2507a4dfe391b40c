#pragma once

// The update check's per-user settings: a small ini file in UTF-8 ("[Section]", then
// "Name=Value" lines) whose values are all kept as text, numbers as decimal text. It is read as
// tolerantly as settings.ini: names ignore the case of A to Z, names and values are trimmed, and
// comments, blank and unknown lines are kept as they are, so that a hand-written "ShowUpdate = 0"
// counts and stays. As a hand-edited file may hold a section or a name twice, every section of
// the name is read and the last value counts. A number may be followed by a comment after ";" or
// "#" ("ShowUpdate=0 ; no checks"); a text value is taken whole, to the end of its line.
// Every operation reads or writes the file afresh, and each write holds a lock on a file beside
// the store (its name and ".lock") from its read to its replace, so that programs writing at the
// same time lose none of each other's values; the store may be used from one thread and later
// from another.

#include <QString>
#include <QStringList>

#include <optional>

class SettingsStore {
public:
    // The longest line the store reads or writes, in bytes of UTF-8; a longer line in the file is
    // left out, as if it were not there.
    static constexpr qsizetype MaxLineBytes = 16 * 1024;

    // The store in the ini file at `path`, its folders made as needed. Throws Error when they
    // cannot be made.
    explicit SettingsStore(QString path);

    // The stored value, or `fallback` when it is missing.
    QString ReadString(const QString& section, const QString& name, const QString& fallback) const;
    // The stored value as a whole number, a comment after it left out; `fallback` also when the
    // text is not one.
    int ReadInteger(const QString& section, const QString& name, int fallback) const;

    // Stores the value in the line of that name that counts, or in a new line, every other line
    // kept: the file is written anew beside the old one and then takes its place, so that it is
    // never left half written. What stands at the path and is no regular file (a link, say) is
    // replaced, never written through. Throws Error when the file cannot be written, for a value
    // with a line break, which the format cannot hold, and for a line longer than MaxLineBytes.
    void WriteString(const QString& section, const QString& name, const QString& value) const;

    // The lines of the file at `path` as the store reads them: none when nothing or no regular
    // file is there, or it cannot be read; each line decoded from UTF-8 (a byte that is none as
    // U+FFFD); lines longer than MaxLineBytes and anything after the first 64 MiB left out.
    static QStringList ReadLines(const QString& path);

private:
    QString path_;
};

// `text` as a whole number in the 32-bit range: an optional sign and decimal digits, nothing else.
std::optional<int> ToWholeNumber(const QString& text);
