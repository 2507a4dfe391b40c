// Qt's JSON reader parses the companions: strict (a damaged file is no JSON at all) and bounded
// by the size we let it see.

#include "media/takeout.h"

#include "core/error.h"
#include "media/datetext.h"
#include "platform/readfile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cstring>

namespace media {
namespace {

// A companion is a few kilobytes; a larger file is no companion.
constexpr qint64 kMaxJson = 1024 * 1024;

constexpr char kJson[] = ".json";
constexpr char kSupplemental[] = ".supplemental-metadata";

// Whole seconds, as a takeout writes them: a string of digits, perhaps with a '-' before them.
std::optional<qint64> Seconds(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (text.isEmpty() || text.size() > 20)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text[i].isDigit() && !(i == 0 && text[i] == u'-' && text.size() > 1))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 seconds = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(seconds) : std::nullopt;
}

}  // namespace

std::optional<TakeoutEntry> ParseTakeout(QByteArrayView json)
{
    if (json.size() > kMaxJson)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    TakeoutEntry entry;
    if (const QJsonValue title = object.value(QLatin1String("title")); title.isString())
        entry.title = title.toString().toUtf8();
    const QJsonValue taken = object.value(QLatin1String("photoTakenTime"));
    if (const auto seconds = Seconds(taken.toObject().value(QLatin1String("timestamp"))))
        entry.taken = detail::UtcTime(*seconds, 0);
    return entry;
}

TakeoutFiles::TakeoutFiles(const QByteArray& prefix, const std::vector<QByteArray>& names)
    : prefix_(prefix)
{
    for (const QByteArray& name : names) {
        if (name.endsWith(kJson))
            json_.insert(name);
    }
}

std::optional<TakeoutEntry> TakeoutFiles::Read(const QByteArray& json) const
{
    if (!json_.contains(json))
        return std::nullopt;
    const QByteArray path = prefix_ + json;
    platform::ReadOnlyFile file;
    try {
        if (!file.Open(path) || file.size() > kMaxJson)
            return std::nullopt;
    } catch (const platform::MissingFile&) {
        return std::nullopt;
    }
    QByteArray bytes(file.size(), Qt::Uninitialized);
    int err = 0;
    const qint64 got = file.ReadAt(0, bytes.data(), bytes.size(), err);
    if (got < 0) {
        Error error(QString::fromLocal8Bit(std::strerror(err)));
        error.SetPath(path);
        throw error;
    }
    bytes.truncate(got);
    return ParseTakeout(bytes);
}

std::optional<CaptureTime> TakeoutFiles::TakenOf(const QByteArray& name) const
{
    if (json_.isEmpty() || name.endsWith(kJson))
        return std::nullopt;
    // The names in full, whatever their title.
    for (const QByteArray& json : {name + kSupplemental + kJson, name + kJson}) {
        if (const auto entry = Read(json); entry && entry->taken)
            return entry->taken;
    }
    // A second file of the same name, "NAME(1).EXT": its data is in "NAME.EXT(1).json".
    const qsizetype open = name.lastIndexOf('(');
    const qsizetype close = open > 0 ? name.indexOf(')', open) : -1;
    if (close > open + 1 && (close + 1 == name.size() || name[close + 1] == '.') &&
        std::all_of(name.begin() + open + 1, name.begin() + close,
                    [](char c) { return c >= '0' && c <= '9'; })) {
        const QByteArray json =
            name.first(open) + name.sliced(close + 1) + name.sliced(open, close + 1 - open) + kJson;
        if (const auto entry = Read(json); entry && entry->taken)
            return entry->taken;
    }
    // The names cut short, where the title tells whose data it is.
    const QByteArray full = name + kSupplemental;
    for (qsizetype length = full.size() - 1; length > 0; --length) {
        if (length == name.size())
            continue;
        const auto entry = Read(full.first(length) + kJson);
        if (entry && entry->taken && entry->title == name)
            return entry->taken;
    }
    return std::nullopt;
}

}  // namespace media
