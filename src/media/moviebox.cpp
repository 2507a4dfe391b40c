// Walks the boxes of an ISO base media file by their headers only: the media data, however large,
// is stepped over, and every walk has a bounded number of steps.

#include "media/moviebox.h"

#include "media/datetext.h"
#include "media/isobox.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace media::detail {
namespace {

// Seconds from 1904-01-01 00:00 UTC, where these headers count from, to 1970-01-01.
constexpr qint64 kFrom1904 = 2082844800;
// Longer texts are no dates.
constexpr qint64 kMaxText = 64;
// A keys box larger than this holds more than a film's metadata.
constexpr qint64 kMaxKeys = 64 * 1024;
// The key under which phones keep the local time a film was taken, with its offset.
constexpr std::string_view kCreationKey = "com.apple.quicktime.creationdate";
// The user data's date: the type "\xA9day".
constexpr char kDay[] =
    "\xA9"
    "day";

// The creation time of a movie or track header: version 0 keeps it in 32 bits, version 1 in 64,
// after the version and flags.
std::optional<CaptureTime> HeaderTime(Source& source, const Box& box)
{
    unsigned char data[12];
    const qint64 available = box.end - box.payload;
    const qint64 got = source.ReadAt(box.payload, reinterpret_cast<char*>(data), sizeof data);
    if (got < 8 || available < 8)
        return std::nullopt;
    quint64 seconds = 0;
    if (data[0] == 0)
        seconds = Be32(data + 4);
    else if (data[0] == 1 && got == 12 && available >= 12)
        seconds = Be64(data + 4);
    else
        return std::nullopt;
    // Zero: the writer did not know; beyond 64-bit signed seconds: no date.
    if (seconds == 0 || seconds > quint64(INT64_MAX))
        return std::nullopt;
    return UtcTime(qint64(seconds) - kFrom1904, 0);
}

// The first child of `parent` whose content starts at `at` of `type`.
std::optional<Box> Child(Source& source, qint64 at, qint64 end, const char* type)
{
    Box box;
    for (int i = 0; i < kMaxBoxes && ReadBox(source, at, end, box); ++i, at = box.end) {
        if (Is(box, type))
            return box;
    }
    return std::nullopt;
}

// Where the children of a meta box start: after the version and flags of MP4's, at once in
// QuickTime's, whose first child's size is never zero.
qint64 MetaChildren(Source& source, const Box& meta)
{
    char head[4] = {1};
    source.ReadAt(meta.payload, head, sizeof head);
    return std::memcmp(head, "\0\0\0\0", 4) == 0 ? meta.payload + 4 : meta.payload;
}

// `length` bytes of text at `at` as a film's own date.
std::optional<CaptureTime> TextDate(Source& source, qint64 at, qint64 length)
{
    char text[kMaxText];
    if (length <= 0 || length > kMaxText || source.ReadAt(at, text, length) != length)
        return std::nullopt;
    return ParseFilmDate(std::string_view(text, size_t(length)));
}

// The date in the value of an item list's entry: its data box, of type 1 (UTF-8) or 0, after its
// type and locale.
std::optional<CaptureTime> ItemDate(Source& source, const Box& item)
{
    const auto data = Child(source, item.payload, item.end, "data");
    unsigned char type[4];
    if (!data || data->end - data->payload < 8 ||
        source.ReadAt(data->payload, reinterpret_cast<char*>(type), 4) != 4 || type[0] != 0 ||
        Be32(type) > 1)
        return std::nullopt;
    return TextDate(source, data->payload + 8, data->end - data->payload - 8);
}

// The creation date among the keys of a QuickTime meta box: the number of its key (from 1) names
// its entry in the item list.
std::optional<CaptureTime> KeysDate(Source& source, const Box& meta)
{
    const qint64 children = MetaChildren(source, meta);
    const auto keys = Child(source, children, meta.end, "keys");
    const auto items = Child(source, children, meta.end, "ilst");
    if (!keys || !items || keys->end - keys->payload > kMaxKeys)
        return std::nullopt;
    QByteArray bytes(keys->end - keys->payload, Qt::Uninitialized);
    if (source.ReadAt(keys->payload, bytes.data(), bytes.size()) != bytes.size() ||
        bytes.size() < 8)
        return std::nullopt;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const quint32 count = Be32(data + 4);
    quint32 number = 0;
    qint64 at = 8;
    // Each key: its size (with these 8 bytes), its namespace, its name.
    for (quint32 i = 1; i <= count && bytes.size() - at >= 8; ++i) {
        const quint32 size = Be32(data + at);
        if (size < 8 || size > bytes.size() - at)
            return std::nullopt;
        const std::string_view name(bytes.constData() + at + 8, size - 8);
        if (std::memcmp(data + at + 4, "mdta", 4) == 0 && name == kCreationKey) {
            number = i;
            break;
        }
        at += size;
    }
    if (number == 0)
        return std::nullopt;
    Box item;
    at = items->payload;
    for (int i = 0; i < kMaxBoxes && ReadBox(source, at, items->end, item); ++i, at = item.end) {
        if (Be32(reinterpret_cast<const unsigned char*>(item.type)) == number)
            return ItemDate(source, item);
    }
    return std::nullopt;
}

// The date of the user data: the creation date of the keys of its meta box (where some writers
// put them), else its "\xA9day" text (a QuickTime text: its length and language, then the text),
// else the same in the item list of its meta box.
std::optional<CaptureTime> UserDataDate(Source& source, const Box& userData)
{
    std::optional<CaptureTime> keys, day;
    Box box;
    qint64 at = userData.payload;
    for (int i = 0; i < kMaxBoxes && ReadBox(source, at, userData.end, box); ++i, at = box.end) {
        if (Is(box, kDay) && !day) {
            unsigned char head[2];
            if (box.end - box.payload >= 4 &&
                source.ReadAt(box.payload, reinterpret_cast<char*>(head), 2) == 2) {
                const qint64 length = qint64(head[0]) << 8 | head[1];
                day =
                    TextDate(source, box.payload + 4, std::min(length, box.end - box.payload - 4));
            }
        } else if (Is(box, "meta") && !keys) {
            keys = KeysDate(source, box);
            const auto items = Child(source, MetaChildren(source, box), box.end, "ilst");
            const auto item =
                items ? Child(source, items->payload, items->end, kDay) : std::nullopt;
            if (item && !day)
                day = ItemDate(source, *item);
        }
    }
    return keys ? keys : day;
}

std::optional<CaptureTime> TrackTime(Source& source, const Box& track)
{
    Box box;
    qint64 at = track.payload;
    for (int i = 0; i < kMaxBoxes && ReadBox(source, at, track.end, box); ++i, at = box.end) {
        if (Is(box, "tkhd"))
            return HeaderTime(source, box);
    }
    return std::nullopt;
}

// The film's own local time where its metadata keeps one, else the headers' UTC time.
std::optional<CaptureTime> MovieTime(Source& source, const Box& movie)
{
    std::optional<CaptureTime> keys, userData, header, track;
    Box box;
    qint64 at = movie.payload;
    for (int i = 0; i < kMaxBoxes && ReadBox(source, at, movie.end, box); ++i, at = box.end) {
        if (Is(box, "meta") && !keys)
            keys = KeysDate(source, box);
        else if (Is(box, "udta") && !userData)
            userData = UserDataDate(source, box);
        else if (Is(box, "mvhd") && !header)
            header = HeaderTime(source, box);
        else if (Is(box, "trak") && !track)
            track = TrackTime(source, box);
    }
    for (auto* time : {&keys, &userData, &header})
        if (*time)
            return *time;
    return track;
}

// The boxes a film may start with.
bool StartsFilm(const Box& box)
{
    for (const char* type : {"ftyp", "moov", "mdat", "wide", "free", "skip", "pnot"}) {
        if (Is(box, type))
            return true;
    }
    return false;
}

}  // namespace

std::optional<CaptureTime> ReadMovieCreation(Source& source)
{
    const qint64 size = source.size();
    Box box;
    if (!ReadBox(source, 0, size, box) || !StartsFilm(box))
        return std::nullopt;
    qint64 at = 0;
    for (int i = 0; i < kMaxBoxes && ReadBox(source, at, size, box); ++i, at = box.end) {
        if (Is(box, "moov"))
            return MovieTime(source, box);
    }
    return std::nullopt;
}

}  // namespace media::detail
