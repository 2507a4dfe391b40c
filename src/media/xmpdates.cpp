// Reads an XMP packet with Qt's streaming XML reader, which resolves each name's namespace and
// expands no external entities. A property may be written as an attribute of its description or
// as an element of its own; both are read.

#include "media/xmpdates.h"

#include "media/datetext.h"

#include <QXmlStreamReader>

#include <array>

namespace media::detail {
namespace {

struct Property {
    QLatin1StringView ns;
    QLatin1StringView name;
};

// In the order they are preferred.
constexpr std::array kProperties = {
    Property{QLatin1StringView("http://ns.adobe.com/exif/1.0/"),
             QLatin1StringView("DateTimeOriginal")},
    Property{QLatin1StringView("http://ns.adobe.com/photoshop/1.0/"),
             QLatin1StringView("DateCreated")},
    Property{QLatin1StringView("http://ns.adobe.com/xap/1.0/"), QLatin1StringView("CreateDate")},
};

// Longer texts are no dates.
constexpr qsizetype kMaxDateSize = 64;

int Which(QStringView ns, QStringView name)
{
    for (size_t i = 0; i < kProperties.size(); ++i) {
        if (ns == kProperties[i].ns && name == kProperties[i].name)
            return int(i);
    }
    return -1;
}

std::optional<CaptureTime> Parse(QStringView text)
{
    if (text.size() > kMaxDateSize)
        return std::nullopt;
    text = text.trimmed();
    const QByteArray bytes = text.toLatin1();
    return ParseXmpDate(std::string_view(bytes.constData(), size_t(bytes.size())));
}

}  // namespace

std::optional<CaptureTime> ReadXmpDate(QByteArrayView packet)
{
    std::array<std::optional<CaptureTime>, kProperties.size()> found;
    QXmlStreamReader xml(QByteArray::fromRawData(packet.data(), packet.size()));
    while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::Invalid) {
        if (!xml.isStartElement())
            continue;
        for (const QXmlStreamAttribute& attribute : xml.attributes()) {
            const int i = Which(attribute.namespaceUri(), attribute.name());
            if (i >= 0 && !found[size_t(i)])
                found[size_t(i)] = Parse(attribute.value());
        }
        const int i = Which(xml.namespaceUri(), xml.name());
        if (i >= 0 && !found[size_t(i)])
            found[size_t(i)] = Parse(xml.readElementText(QXmlStreamReader::SkipChildElements));
        if (found[0])
            break;
    }
    for (const auto& time : found) {
        if (time)
            return time;
    }
    return std::nullopt;
}

}  // namespace media::detail
