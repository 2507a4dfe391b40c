#include "online/settingsstore.h"

#include "core/error.h"
#include "core/text.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>

namespace {

struct Entry {
    QString section;
    QString name;
    QString value;
};

// The entries of the file in order; none when it is missing or damaged (not UTF-8, a NUL, or a
// line that is neither a section nor a value of one). Throws Error when it cannot be read.
QList<Entry> ReadEntries(const QString& path)
{
    if (!QFileInfo::exists(path))
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(ReadFileBytes(path));
    if (decoder.hasError() || text.contains(QChar(0)))
        return {};
    QList<Entry> entries;
    QString section;
    for (const QString& line : SplitLines(text)) {
        if (line.isEmpty())
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.sliced(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0 || section.isEmpty())
            return {};
        entries.append({section, line.first(equals), line.sliced(equals + 1)});
    }
    return entries;
}

// The entries grouped by section, sections in the order they first appear.
QByteArray IniText(const QList<Entry>& entries)
{
    QStringList sections;
    for (const Entry& entry : entries) {
        if (!sections.contains(entry.section))
            sections << entry.section;
    }
    QString text;
    for (const QString& section : sections) {
        if (!text.isEmpty())
            text += u'\n';
        text += u'[' + section + QStringLiteral("]\n");
        for (const Entry& entry : entries) {
            if (entry.section == section)
                text += entry.name + u'=' + entry.value + u'\n';
        }
    }
    return text.toUtf8();
}

}  // namespace

SettingsStore::SettingsStore(QString path) : path_(std::move(path))
{
    const QString folder = QFileInfo(path_).path();
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("The folder \"%1\" cannot be made").arg(folder));
    ReadEntries(path_);
}

QString SettingsStore::ReadString(const QString& section, const QString& name,
                                  const QString& fallback) const
{
    try {
        for (const Entry& entry : ReadEntries(path_)) {
            if (entry.section == section && entry.name == name)
                return entry.value;
        }
    } catch (const Error&) {
    }
    return fallback;
}

int SettingsStore::ReadInteger(const QString& section, const QString& name, int fallback) const
{
    return ToWholeNumber(ReadString(section, name, QString())).value_or(fallback);
}

void SettingsStore::WriteString(const QString& section, const QString& name,
                                const QString& value) const
{
    if (value.contains(u'\r') || value.contains(u'\n'))
        throw Error(QStringLiteral("A setting cannot hold a line break"));
    QList<Entry> entries = ReadEntries(path_);
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) {
        return entry.section == section && entry.name == name;
    });
    if (found != entries.end())
        found->value = value;
    else
        entries.append({section, name, value});

    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly) || file.write(IniText(entries)) < 0 || !file.commit())
        throw Error(
            QStringLiteral("The file \"%1\" cannot be written: %2").arg(path_, file.errorString()));
}

std::optional<int> ToWholeNumber(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral(R"(\A[+-]?[0-9]+\z)"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}
