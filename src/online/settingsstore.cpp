/*
 * Keeps settings in one ini file that is read whole on every call. Each read finds its lines with
 * IniKeyLines and uses the last match. A write takes a lock file, reads again, edits the last
 * match or adds the value with WithIniValue, and then replaces the whole file. The constructor
 * makes the folder first, so later writes need only the file itself.
 */
#include "online/settingsstore.h"

#include "core/error.h"
#include "core/inifile.h"
#include "core/text.h"
#include "platform/journalfiles.h"
#include "platform/readfile.h"
#include "platform/replacefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// 64 << 20 is 67,108,864 bytes, the read cap handed to ReadTextLines.
constexpr qint64 MaxReadBytes = qint64(64) << 20;

}  // namespace

SettingsStore::SettingsStore(QString path) : path_(std::move(path))
{
    const QString folder = QFileInfo(path_).path();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("The folder \"%1\" cannot be made").arg(folder));
}

QStringList SettingsStore::ReadLines(const QString& path)
{
    try {
        return platform::ReadTextLines(QFile::encodeName(path), MaxLineBytes, MaxReadBytes).lines;
    } catch (const Error&) {
        return {};  // what cannot be read counts as damaged: the next write makes it anew
    }
}

QString SettingsStore::ReadString(const QString& section, const QString& name,
                                  const QString& fallback) const
{
    const QStringList lines = ReadLines(path_);
    const QList<qsizetype> found = IniKeyLines(lines, section, name);
    if (found.isEmpty())
        return fallback;
    const QString& line = lines[found.last()];
    // The value starts after the first "=", so "Name=a=b" yields "a=b".
    return Trimmed(line.sliced(line.indexOf(u'=') + 1));
}

int SettingsStore::ReadInteger(const QString& section, const QString& name, int fallback) const
{
    // This drops everything from the first ";" or "#", so "0 ; no checks" becomes "0" and reads as
    // 0. A missing setting comes back empty, fails ToWholeNumber and gives the fallback.
    static const QRegularExpression comment(QStringLiteral("[;#].*"));
    const QString text = ReadString(section, name, QString());
    return ToWholeNumber(Trimmed(QString(text).remove(comment))).value_or(fallback);
}

void SettingsStore::WriteString(const QString& section, const QString& name,
                                const QString& value) const
{
    if (value.contains(u'\r') || value.contains(u'\n'))
        throw Error(QStringLiteral("A setting cannot hold a line break"));
    // Both checks run before the lock, so a refused value leaves the file untouched. The length
    // counts UTF-8 bytes of "name=value" without its line break.
    if ((name + u'=' + value).toUtf8().size() > MaxLineBytes)
        throw Error(QStringLiteral("The setting \"%1\" is longer than %2 bytes")
                        .arg(name)
                        .arg(MaxLineBytes));
    try {
        // The lock lives until the end of the try block. Reading inside it means another writer's
        // change, made before the lock was taken, is kept.
        const platform::FileLock lock(QFile::encodeName(path_ + QStringLiteral(".lock")));
        QStringList lines = ReadLines(path_);
        // The whole line is rewritten, so a hand-written "ShowUpdate = 0" becomes "ShowUpdate=…"
        // with the name spelled as the caller gives it.
        if (const QList<qsizetype> found = IniKeyLines(lines, section, name); !found.isEmpty())
            lines[found.last()] = name + u'=' + value;
        else
            lines = WithIniValue(std::move(lines), section, name, value);
        platform::ReplaceFile(QFile::encodeName(path_), (lines.join(u'\n') + u'\n').toUtf8());
    } catch (const Error& error) {
        throw Error(
            QStringLiteral("The file \"%1\" cannot be written: %2").arg(path_, error.text()));
    }
}

std::optional<int> ToWholeNumber(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral(R"(\A[+-]?[0-9]+\z)"));
    // \A and \z make the pattern cover the whole text, so " 5", "0x10" and "1.5" fail.
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    // "2147483648" passes the pattern but overflows int, so toInt clears ok and the result is
    // empty.
    const int number = text.toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}
