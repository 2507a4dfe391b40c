// Which reader a file goes to, in the order of the tags: pictures' EXIF and XMP first, then the
// headers of films.

#include "media/capturetime.h"

#include "core/error.h"
#include "media/datetext.h"
#include "media/matroska.h"
#include "media/moviebox.h"
#include "media/photodates.h"
#include "media/riff.h"
#include "media/source.h"
#include "platform/readfile.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace media {
namespace {

using namespace detail;

// A file's failed read ends its bytes; the first failure is kept and thrown once the readers are
// done, so that they deal with short reads only. The readers' many small reads of headers and
// directories lie close together, and a system call costs far more than copying a few pages: the
// file is read a window at a time, and a read within the window costs no call.
class FileSource : public Source {
public:
    explicit FileSource(const platform::ReadOnlyFile& file) : file_(file) {}
    qint64 size() const override { return file_.size(); }
    qint64 ReadAt(qint64 offset, char* data, qint64 length) override
    {
        if (err_ != 0 || offset < 0 || length <= 0)
            return 0;
        if (length > qint64(window_.size()))
            return std::max<qint64>(file_.ReadAt(offset, data, length, err_), 0);
        if (offset < windowAt_ || offset + length > windowAt_ + windowLength_) {
            // Not past the end the file had when opened: a read that comes short asks once more
            // to make sure it is the end.
            const qint64 want = std::clamp<qint64>(file_.size() - offset, length, window_.size());
            windowAt_ = offset;
            windowLength_ = std::max<qint64>(file_.ReadAt(offset, window_.data(), want, err_), 0);
        }
        const qint64 take = std::clamp<qint64>(windowAt_ + windowLength_ - offset, 0, length);
        std::memcpy(data, window_.data() + (offset - windowAt_), size_t(take));
        return take;
    }
    int failure() const { return err_; }

private:
    const platform::ReadOnlyFile& file_;
    int err_ = 0;
    // A JPEG's Exif block up to its dates, a HEIF's meta box, a film's box headers.
    std::array<char, 16 * 1024> window_;
    qint64 windowAt_ = 0;
    qint64 windowLength_ = 0;
};

std::optional<CaptureTime> Read(Source& source)
{
    if (auto time = ReadPhotoDates(source))
        return time;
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
