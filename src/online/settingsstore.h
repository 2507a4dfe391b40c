#pragma once

// The update check's per-user settings: a small ini file in UTF-8 ("[Section]", then
// "Name=Value" lines) whose values are all kept as text, numbers as decimal text. Every operation
// reads or writes the file afresh, so the store may be used from one thread and later from
// another.

#include <QString>

#include <optional>

class SettingsStore {
public:
    // The store in the ini file at `path`, its folders made as needed. Throws Error when they
    // cannot be made or the file exists but cannot be read.
    explicit SettingsStore(QString path);

    // The stored value, or `fallback` when it is missing or the file is damaged or unreadable.
    QString ReadString(const QString& section, const QString& name, const QString& fallback) const;
    // The stored value as a whole number; `fallback` also when the text is not one.
    int ReadInteger(const QString& section, const QString& name, int fallback) const;

    // Stores the value: the file is written anew beside the old one and then takes its place, so
    // that it is never left half written. A damaged file starts afresh. Throws Error when the file
    // cannot be written, or for a value with a line break, which the format cannot hold.
    void WriteString(const QString& section, const QString& name, const QString& value) const;

private:
    QString path_;
};

// `text` as a whole number in the 32-bit range: an optional sign and decimal digits, nothing else.
std::optional<int> ToWholeNumber(const QString& text);
