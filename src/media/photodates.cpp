// EXIF and XMP through exiv2, on the first bytes of the file only. exiv2 throws for damaged
// metadata; that reads as no date.

#include "media/photodates.h"

#include "media/datetext.h"
#include "media/sourceio.h"

#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>

#include <memory>
#include <mutex>
#include <string>

namespace media::detail {
namespace {

// What exiv2 may see of a file: pictures keep their metadata at the start, before the pixels.
// TIFF and the raws are parsed from one block of this size at most.
constexpr qint64 kMetadataLimit = 4 * 1024 * 1024;
// Longer values are no dates.
constexpr long kMaxValueSize = 64;

void Silent(int, const char*) {}

// The XMP toolkit keeps one registry of namespaces for the process, which a packet that declares
// a new one changes: readers on several threads take turns there.
void LockXmp(void* mutex, bool lock)
{
    auto* xmp = static_cast<std::recursive_mutex*>(mutex);
    if (lock)
        xmp->lock();
    else
        xmp->unlock();
}

bool Readable(int type)
{
    using namespace Exiv2::ImageType;
    for (const int known : {jpeg, tiff, png, webp, bmff, cr2, orf, rw2, raf}) {
        if (type == known)
            return true;
    }
    return false;
}

std::string Text(const Exiv2::Metadatum& datum)
{
    if (datum.size() > kMaxValueSize)
        return {};
    return datum.toString();
}

std::optional<CaptureTime> ExifDate(const Exiv2::ExifData& exif,
                                    std::initializer_list<const char*> dateKeys,
                                    const char* subSecondsKey)
{
    for (const char* key : dateKeys) {
        const auto date = exif.findKey(Exiv2::ExifKey(key));
        if (date == exif.end())
            continue;
        const auto subSeconds = exif.findKey(Exiv2::ExifKey(subSecondsKey));
        if (auto time =
                ParseExifDate(Text(*date), subSeconds == exif.end() ? "" : Text(*subSeconds)))
            return time;
    }
    return std::nullopt;
}

std::optional<CaptureTime> XmpDate(const Exiv2::XmpData& xmp, const char* key)
{
    const auto date = xmp.findKey(Exiv2::XmpKey(key));
    if (date == xmp.end())
        return std::nullopt;
    return ParseXmpDate(Text(*date));
}

void PrepareExiv2()
{
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::LogMsg::setHandler(Silent);
    static std::recursive_mutex xmp;
    Exiv2::XmpParser::initialize(LockXmp, &xmp);
    Exiv2::enableBMFF(true);
}

std::optional<CaptureTime> ReadPhotoDates(Source& source)
{
    try {
        auto io = std::make_unique<SourceIo>(source, kMetadataLimit);
        if (!Readable(Exiv2::ImageFactory::getType(*io)))
            return std::nullopt;
        const auto image = Exiv2::ImageFactory::open(Exiv2::BasicIo::AutoPtr(io.release()));
        if (image.get() == nullptr)
            return std::nullopt;
        try {
            image->readMetadata();
        } catch (const Exiv2::AnyError&) {
            // A file cut short or damaged after its metadata (a JPEG that ends before its
            // pixels): what was read before the fault is kept.
        }
        const Exiv2::ExifData& exif = image->exifData();
        if (auto time =
                ExifDate(exif, {"Exif.Photo.DateTimeOriginal", "Exif.Image.DateTimeOriginal"},
                         "Exif.Photo.SubSecTimeOriginal"))
            return time;
        if (auto time =
                ExifDate(exif, {"Exif.Photo.DateTimeDigitized"}, "Exif.Photo.SubSecTimeDigitized"))
            return time;
        const Exiv2::XmpData& xmp = image->xmpData();
        for (const char* key :
             {"Xmp.exif.DateTimeOriginal", "Xmp.photoshop.DateCreated", "Xmp.xmp.CreateDate"}) {
            if (auto time = XmpDate(xmp, key))
                return time;
        }
    } catch (const Exiv2::AnyError&) {
    } catch (const std::exception&) {
        // exiv2 also lets the C++ library's own failures through (a length it could not
        // allocate, a value out of range): damaged metadata too.
    }
    return std::nullopt;
}

}  // namespace
}  // namespace media::detail

extern "C" __attribute__((visibility("default"))) bool plarion_read_photo_dates(
    media::detail::Source* source, media::CaptureTime* time)
{
    // exiv2 wants this done once, before any thread reads; a function's static is made once,
    // whichever thread comes first.
    static const bool prepared = (media::detail::PrepareExiv2(), true);
    (void)prepared;
    const std::optional<media::CaptureTime> read = media::detail::ReadPhotoDates(*source);
    if (read)
        *time = *read;
    return read.has_value();
}
