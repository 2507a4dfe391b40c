// Reads the item information and item location boxes of a HEIF meta box. Both are read whole
// into memory within a bound, and every count and size in them is checked against what is left.

#include "media/heifitems.h"

#include <cstring>
#include <map>

namespace media::detail {
namespace {

// More than the item boxes of any picture (a grid of tiles lists each tile).
constexpr qint64 kMaxItemBoxes = 1024 * 1024;
// More extents than one metadata item is cut into.
constexpr quint32 kMaxExtents = 64;

// Reads big-endian numbers from a box's content, failing once past its end.
class Cursor {
public:
    explicit Cursor(const QByteArray& bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }
    qint64 at() const { return at_; }
    void Skip(qint64 length) { Take(length); }

    // A number of `size` bytes: 0, 1, 2, 4 or 8.
    quint64 Number(int size)
    {
        const unsigned char* p = Take(size);
        quint64 value = 0;
        for (int i = 0; p != nullptr && i < size; ++i)
            value = value << 8 | p[i];
        return value;
    }

private:
    const unsigned char* Take(qint64 length)
    {
        if (!ok_ || length < 0 || length > bytes_.size() - at_) {
            ok_ = false;
            return nullptr;
        }
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_.constData()) + at_;
        at_ += length;
        return p;
    }

    const QByteArray& bytes_;
    qint64 at_ = 0;
    bool ok_ = true;
};

// The kind of each metadata item, by its id.
std::map<quint32, HeifItem::Kind> ItemKinds(Source& source, const Box& iinf)
{
    std::map<quint32, HeifItem::Kind> kinds;
    const QByteArray content = ReadRegion(source, iinf.content(), kMaxItemBoxes);
    Cursor cursor(content);
    const int version = int(cursor.Number(1));
    cursor.Skip(3);
    cursor.Number(version == 0 ? 2 : 4);  // the count of entries, which the boxes give again
    MemorySource entries(content);
    Box infe;
    qint64 at = cursor.at();
    for (int i = 0; cursor.ok() && i < kMaxBoxes && ReadBox(entries, at, content.size(), infe);
         ++i, at = infe.end) {
        if (!Is(infe, "infe"))
            continue;
        const QByteArray entry = content.mid(infe.payload, infe.end - infe.payload);
        Cursor fields(entry);
        const int entryVersion = int(fields.Number(1));
        fields.Skip(3);
        // Versions 0 and 1 name no item type.
        if (entryVersion < 2)
            continue;
        const auto id = quint32(fields.Number(entryVersion == 2 ? 2 : 4));
        fields.Skip(2);  // protection
        const qint64 typeAt = fields.at();
        fields.Skip(4);
        if (!fields.ok())
            continue;
        const char* type = entry.constData() + typeAt;
        if (std::memcmp(type, "Exif", 4) == 0) {
            kinds.emplace(id, HeifItem::Kind::Exif);
        } else if (std::memcmp(type, "mime", 4) == 0) {
            // The item's name, then its content type.
            const qsizetype nameEnd = entry.indexOf('\0', fields.at());
            if (nameEnd < 0)
                continue;
            const qsizetype typeEnd = entry.indexOf('\0', nameEnd + 1);
            const QByteArrayView contentType = QByteArrayView(entry).sliced(
                nameEnd + 1, (typeEnd < 0 ? entry.size() : typeEnd) - nameEnd - 1);
            if (contentType == "application/rdf+xml")
                kinds.emplace(id, HeifItem::Kind::Xmp);
        }
    }
    return kinds;
}

// The items of `kinds` with their extents, in the order the item location box gives them; `idat` is
// the meta box's item data box, where items of construction method 1 lie.
std::vector<HeifItem> Locate(Source& source, const Box& iloc, const Region& idat,
                             const std::map<quint32, HeifItem::Kind>& kinds)
{
    std::vector<HeifItem> items;
    const QByteArray content = ReadRegion(source, iloc.content(), kMaxItemBoxes);
    Cursor cursor(content);
    const int version = int(cursor.Number(1));
    cursor.Skip(3);
    const auto sizes = quint32(cursor.Number(2));
    const int offsetSize = int(sizes >> 12 & 0xF);
    const int lengthSize = int(sizes >> 8 & 0xF);
    const int baseSize = int(sizes >> 4 & 0xF);
    const int indexSize = version == 1 || version == 2 ? int(sizes & 0xF) : 0;
    for (const int size : {offsetSize, lengthSize, baseSize, indexSize}) {
        if (size != 0 && size != 4 && size != 8)
            return {};
    }
    if (version > 2)
        return {};
    const quint64 count = cursor.Number(version < 2 ? 2 : 4);
    for (quint64 i = 0; cursor.ok() && i < count; ++i) {
        const auto id = quint32(cursor.Number(version < 2 ? 2 : 4));
        const int method = version == 0 ? 0 : int(cursor.Number(2) & 0xF);
        const quint64 reference = cursor.Number(2);
        const quint64 base = cursor.Number(baseSize);
        const quint64 extents = cursor.Number(2);
        HeifItem item;
        bool usable = method <= 1 && reference == 0 && extents <= kMaxExtents;
        for (quint64 e = 0; cursor.ok() && e < extents; ++e) {
            cursor.Number(indexSize);
            const quint64 offset = cursor.Number(offsetSize);
            const quint64 length = cursor.Number(lengthSize);
            // A length of 0 means all the data there is: never what a metadata item is.
            const quint64 limit = quint64(method == 0 ? source.size() : idat.length);
            if (length == 0 || base > limit || offset > limit - base ||
                length > limit - base - offset) {
                usable = false;
                continue;
            }
            const qint64 start = qint64(base + offset) + (method == 0 ? 0 : idat.offset);
            item.extents.push_back({start, qint64(length)});
        }
        const auto kind = kinds.find(id);
        if (usable && cursor.ok() && kind != kinds.end() && !item.extents.empty()) {
            item.kind = kind->second;
            items.push_back(std::move(item));
        }
    }
    return items;
}

}  // namespace

std::vector<HeifItem> ReadHeifItems(Source& source, const Box& meta)
{
    // The meta box is a full box: its children follow its version and flags.
    Box iinf;
    Box iloc;
    Region idat;
    bool haveInfo = false;
    bool haveLocations = false;
    Box box;
    qint64 at = meta.payload + 4;
    for (int i = 0; i < kMaxBoxes && ReadBox(source, at, meta.end, box); ++i, at = box.end) {
        if (Is(box, "iinf") && !haveInfo) {
            iinf = box;
            haveInfo = true;
        } else if (Is(box, "iloc") && !haveLocations) {
            iloc = box;
            haveLocations = true;
        } else if (Is(box, "idat")) {
            idat = box.content();
        }
    }
    if (!haveInfo || !haveLocations)
        return {};
    const std::map<quint32, HeifItem::Kind> kinds = ItemKinds(source, iinf);
    if (kinds.empty())
        return {};
    return Locate(source, iloc, idat, kinds);
}

}  // namespace media::detail
