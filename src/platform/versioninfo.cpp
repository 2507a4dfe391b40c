#include "platform/versioninfo.h"

#include "core/error.h"

#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>
#include <utility>

namespace {

// A file that opens but holds no usable version information (none at all, a damaged one, or one
// without a translation table) fails with ENODATA (61, "No data available"), the system code
// nearest to "resource not found".
constexpr int kNoVersionInfo = ENODATA;

[[noreturn]] void FailWithSystemError(int code)
{
    throw Error(QStringLiteral("System Error.  Code: %1.\r\n").arg(code) +
                QString::fromStdString(std::generic_category().message(code)));
}

quint16 Word(const char* p)
{
    const auto* u = reinterpret_cast<const uchar*>(p);
    return quint16(u[0] | u[1] << 8);
}

quint32 DWord(const char* p)
{
    return Word(p) | quint32(Word(p + 2)) << 16;
}

quint64 QWord(const char* p)
{
    return DWord(p) | quint64(DWord(p + 4)) << 32;
}

// Reads pieces of the file at given offsets. A piece that lies (partly) beyond the end of the
// file is not there, so no size read from a damaged file leads to a large allocation.
class Reader {
public:
    explicit Reader(const QString& fileName)
    {
        // Opened by hand for the system's error code; non-blocking so that a FIFO cannot hang.
        const int fd =
            ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            FailWithSystemError(errno);
        if (!file_.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            FailWithSystemError(kNoVersionInfo);
        size_ = quint64(file_.size());
    }

    std::optional<QByteArray> Read(quint64 offset, quint64 size)
    {
        if (offset > size_ || size > size_ - offset || !file_.seek(qint64(offset)))
            return std::nullopt;
        QByteArray bytes(qsizetype(size), Qt::Uninitialized);
        const qint64 got = file_.read(bytes.data(), qint64(size));
        if (got < 0)
            FailWithSystemError(errno);
        if (got != qint64(size))
            return std::nullopt;
        return bytes;
    }

private:
    QFile file_;
    quint64 size_ = 0;
};

// The block in `size` bytes at `offset`: its own length comes first and must fit.
std::optional<QByteArray> ReadBlock(Reader& reader, quint64 offset, quint64 size)
{
    const std::optional<QByteArray> head = reader.Read(offset, 2);
    if (!head)
        return std::nullopt;
    const quint16 length = Word(head->constData());
    if (length > size)
        return std::nullopt;
    return reader.Read(offset, length);
}

// Our own executables carry the block in an ELF section of this name.
std::optional<QByteArray> FindInElf(Reader& reader, const QByteArray& ident)
{
    constexpr char kSectionName[] = ".plarion_version";
    constexpr quint32 kNoBits = 8;
    const bool is64 = ident[4] == 2;
    if ((ident[4] != 1 && !is64) || ident[5] != 1)  // 32 or 64 bits, little-endian only
        return std::nullopt;

    const std::optional<QByteArray> header = reader.Read(0, is64 ? 64 : 52);
    if (!header)
        return std::nullopt;
    const char* h = header->constData();
    const quint64 tableOffset = is64 ? QWord(h + 0x28) : DWord(h + 0x20);
    const quint16 entrySize = Word(h + (is64 ? 0x3A : 0x2E));
    const quint16 count = Word(h + (is64 ? 0x3C : 0x30));
    const quint16 namesIndex = Word(h + (is64 ? 0x3E : 0x32));
    const quint16 usedSize = is64 ? 64 : 40;
    if (entrySize < usedSize || namesIndex >= count)
        return std::nullopt;

    struct Section {
        quint32 name;
        quint32 type;
        quint64 offset;
        quint64 size;
    };
    auto section = [&](quint16 index) -> std::optional<Section> {
        const std::optional<QByteArray> entry =
            reader.Read(tableOffset + quint64(index) * entrySize, usedSize);
        if (!entry)
            return std::nullopt;
        const char* e = entry->constData();
        if (is64)
            return Section{DWord(e), DWord(e + 4), QWord(e + 24), QWord(e + 32)};
        return Section{DWord(e), DWord(e + 4), DWord(e + 16), DWord(e + 20)};
    };

    const std::optional<Section> names = section(namesIndex);
    if (!names)
        return std::nullopt;
    for (quint16 i = 0; i < count; ++i) {
        const std::optional<Section> s = section(i);
        if (!s)
            return std::nullopt;
        if (s->type == kNoBits || s->name >= names->size ||
            names->size - s->name < sizeof kSectionName)
            continue;
        const std::optional<QByteArray> name =
            reader.Read(names->offset + s->name, sizeof kSectionName);
        if (name && *name == QByteArray(kSectionName, sizeof kSectionName))
            return ReadBlock(reader, s->offset, s->size);
    }
    return std::nullopt;
}

// The file's version-information block; fails with the system's error when there is none.
QByteArray ReadVersionBlock(const QString& fileName)
{
    Reader reader(fileName);
    std::optional<QByteArray> block;
    if (const std::optional<QByteArray> ident = reader.Read(0, 16)) {
        if (ident->startsWith("\177ELF"))
            block = FindInElf(reader, *ident);
    }
    if (!block)
        FailWithSystemError(kNoVersionInfo);
    return *block;
}

// One child of the block: a header (length, value length, type), a zero-terminated UTF-16 key,
// then on 32-bit boundaries its value and its children.
struct Node {
    qsizetype end = 0;
    QString key;
    qsizetype value = 0;     // where the value starts
    qsizetype valueEnd = 0;  // its declared end, within the node
    qsizetype children = 0;
};

qsizetype Aligned(qsizetype offset)
{
    return (offset + 3) & ~qsizetype(3);
}

std::optional<Node> NodeAt(const QByteArray& block, qsizetype offset, qsizetype limit)
{
    if (limit - offset < 6)
        return std::nullopt;
    const char* h = block.constData() + offset;
    const quint16 length = Word(h);
    if (length < 6 || length > limit - offset)
        return std::nullopt;
    Node node;
    node.end = offset + length;
    qsizetype at = offset + 6;
    for (; at + 1 < node.end; at += 2) {
        const quint16 c = Word(block.constData() + at);
        if (c == 0)
            break;
        node.key += QChar(c);
    }
    if (at + 1 >= node.end)  // no terminating zero
        return std::nullopt;
    // Texts count their value in characters, binary values in bytes.
    const qsizetype valueBytes = Word(h + 2) * (Word(h + 4) == 1 ? 2 : 1);
    node.value = std::min(Aligned(at + 2), node.end);
    node.valueEnd = std::min(node.value + valueBytes, node.end);
    node.children = Aligned(node.valueEnd);
    return node;
}

// Finds the node at a key path such as "\StringFileInfo\040904E4\CompanyName". Keys match without
// regard to letter case, as with the system's own lookup ("OriginalFilename" answers
// "OriginalFileName").
std::optional<Node> Query(const QByteArray& block, const QString& path)
{
    std::optional<Node> node = NodeAt(block, 0, block.size());
    for (const QString& key : path.split(u'\\', Qt::SkipEmptyParts)) {
        if (!node)
            break;
        const qsizetype end = node->end;
        qsizetype at = node->children;
        node.reset();
        while (at < end) {
            std::optional<Node> child = NodeAt(block, at, end);
            if (!child)
                break;
            if (child->key.compare(key, Qt::CaseInsensitive) == 0) {
                node = std::move(child);
                break;
            }
            at = Aligned(child->end);
        }
    }
    return node;
}

// The zero-terminated text of a string entry; an entry without text gives an empty one.
QString TextOf(const QByteArray& block, const Node& node)
{
    QString text;
    for (qsizetype at = node.value; at + 1 < node.end; at += 2) {
        const quint16 c = Word(block.constData() + at);
        if (c == 0)
            break;
        text += QChar(c);
    }
    return text;
}

}  // namespace

void ReadVersionInfo(const QString& fileName, TEXEVersionData& data)
{
    const QByteArray block = ReadVersionBlock(fileName);

    const std::optional<Node> translation =
        Query(block, QStringLiteral("\\VarFileInfo\\Translation\\"));
    if (!translation || translation->valueEnd - translation->value < 4)
        FailWithSystemError(kNoVersionInfo);
    // Only the first translation counts.
    const char* first = block.constData() + translation->value;
    const QString language = QStringLiteral("%1%2")
                                 .arg(Word(first), 4, 16, QChar(u'0'))
                                 .arg(Word(first + 2), 4, 16, QChar(u'0'))
                                 .toUpper();

    TEXEVersionData read;
    const std::pair<QString*, const char16_t*> fields[] = {
        {&read.CompanyName, u"CompanyName"},           {&read.FileDescription, u"FileDescription"},
        {&read.FileVersion, u"FileVersion"},           {&read.InternalName, u"InternalName"},
        {&read.LegalCopyright, u"LegalCopyright"},     {&read.LegalTrademarks, u"LegalTrademarks"},
        {&read.OriginalFileName, u"OriginalFileName"}, {&read.ProductName, u"ProductName"},
        {&read.ProductVersion, u"ProductVersion"},     {&read.Comments, u"Comments"},
        {&read.PrivateBuild, u"PrivateBuild"},         {&read.SpecialBuild, u"SpecialBuild"},
    };
    for (const auto& [field, key] : fields) {
        const QString path =
            QStringLiteral("\\StringFileInfo\\") + language + u'\\' + QString::fromUtf16(key);
        if (const std::optional<Node> entry = Query(block, path))
            *field = TextOf(block, *entry);
    }
    data = read;
}

quint32 GetFileVersion(const QString& fileName)
{
    constexpr quint32 kNone = 0xFFFFFFFF;
    QByteArray block;
    try {
        block = ReadVersionBlock(fileName);
    } catch (const Error&) {
        return kNone;
    }
    // The fixed part: a signature, the structure version, then the file version's high half.
    const std::optional<Node> root = NodeAt(block, 0, block.size());
    if (!root || root->valueEnd - root->value < 52 ||
        DWord(block.constData() + root->value) != 0xFEEF04BD)
        return kNone;
    return DWord(block.constData() + root->value + 8);
}
