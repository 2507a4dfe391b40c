// Which reader a file goes to, in the order of the tags: pictures' EXIF and XMP first, then the
// headers of films.

#include "media/capturetime.h"

#include "core/error.h"
#include "core/programdata.h"
#include "media/datetext.h"
#include "media/matroska.h"
#include "media/moviebox.h"
#include "media/photodates.h"
#include "media/riff.h"
#include "media/source.h"
#include "platform/module.h"
#include "platform/process.h"
#include "platform/readfile.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace media {
namespace {

using namespace detail;

class MemorySource : public Source {
public:
    explicit MemorySource(QByteArrayView bytes) : bytes_(bytes) {}
    qint64 size() const override { return bytes_.size(); }
    qint64 ReadAt(qint64 offset, char* data, qint64 length) override
    {
        if (offset < 0 || offset >= bytes_.size() || length <= 0)
            return 0;
        const qint64 take = std::min(length, bytes_.size() - offset);
        std::memcpy(data, bytes_.data() + offset, size_t(take));
        return take;
    }

private:
    QByteArrayView bytes_;
};

// A file's failed read ends its bytes; the first failure is kept and thrown once exiv2 (which
// must not see our exceptions) is done.
class FileSource : public Source {
public:
    explicit FileSource(const platform::ReadOnlyFile& file) : file_(file) {}
    qint64 size() const override { return file_.size(); }
    qint64 ReadAt(qint64 offset, char* data, qint64 length) override
    {
        if (err_ != 0)
            return 0;
        const qint64 got = file_.ReadAt(offset, data, length, err_);
        return std::max<qint64>(got, 0);
    }
    int failure() const { return err_; }

private:
    const platform::ReadOnlyFile& file_;
    int err_ = 0;
};

using PhotoReader = decltype(&plarion_read_photo_dates);

// The picture reader's module, loaded once, whichever thread comes first. A module that cannot be
// loaded throws at every file, so that a split by the date taken stops and says why instead of
// taking every picture's modification time.
PhotoReader LoadedPhotoReader()
{
    static const PhotoReader read = reinterpret_cast<PhotoReader>(platform::ModuleSymbol(
        QFile::encodeName(ProgramModulePath(platform::ExecutableFolder(),
                                            QStringLiteral("plarion-photodates.so"))),
        "plarion_read_photo_dates"));
    return read;
}

std::optional<CaptureTime> Read(Source& source)
{
    CaptureTime photo;
    if (LoadedPhotoReader()(&source, &photo))
        return photo;
    if (auto time = ReadMovieCreation(source))
        return time;
    if (auto time = ReadMatroskaDate(source))
        return time;
    return ReadAviDate(source);
}

}  // namespace

std::optional<CaptureTime> ReadCaptureTime(const QByteArray& path, platform::Links links)
{
    platform::ReadOnlyFile file;
    if (!file.Open(path, links))
        return std::nullopt;
    FileSource source(file);
    auto time = Read(source);
    if (source.failure() != 0) {
        Error error(QString::fromLocal8Bit(std::strerror(source.failure())));
        error.SetPath(path);
        throw error;
    }
    return time;
}

std::optional<CaptureTime> ReadCaptureTime(QByteArrayView bytes)
{
    MemorySource source(bytes);
    return Read(source);
}

qint64 OnLocalClock(const CaptureTime& time, const platform::LocalClock& clock)
{
    const qint64 milliseconds = MillisecondsOf(time);
    if (time.clock == CaptureTime::Clock::AsTaken)
        return milliseconds;
    const qint64 seconds = milliseconds / 1000 - (milliseconds % 1000 < 0 ? 1 : 0);
    const qint64 rest = milliseconds - seconds * 1000;
    return clock.Read(platform::FileStamp{seconds, rest * 1000000});
}

}  // namespace media
