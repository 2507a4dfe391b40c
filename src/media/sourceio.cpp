// A read-only BasicIo over a Source. Reads go through a window so that exiv2's byte-by-byte
// scanning of markers costs one system call per window, not one per byte.

#include "media/sourceio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace media::detail {
namespace {

// Reads shorter than this fill the window and are copied from it; longer ones go straight into the
// caller's buffer, so the window never grows past this size.
constexpr qint64 kWindow = 64 * 1024;

}  // namespace

// The view is clamped once, here, to the smaller of the source's size and the limit; size_ never
// changes after that.
SourceIo::SourceIo(Source& source, qint64 limit)
    : source_(source), size_(std::max<qint64>(0, std::min(source.size(), limit)))
{
}

int SourceIo::open()
{
    position_ = 0;
    eof_ = false;
    return 0;
}

int SourceIo::close()
{
    return 0;
}

long SourceIo::write(const Exiv2::byte*, long)
{
    return 0;
}

long SourceIo::write(Exiv2::BasicIo&)
{
    return 0;
}

int SourceIo::putb(Exiv2::byte)
{
    return EOF;
}

Exiv2::DataBuf SourceIo::read(long count)
{
    // Never more than is there: a hostile length must not become a huge allocation.
    const long available = long(std::max<qint64>(0, size_ - position_));
    // With 100 bytes left and a count of 1000, the buffer holds 100 bytes and eof is set, though
    // the inner read fills all 100.
    Exiv2::DataBuf buffer(std::clamp(count, 0L, available));
    const long got = read(buffer.pData_, buffer.size_);
    if (count > available)
        eof_ = true;
    // got falls short of the buffer's size where the source ends before size_ said, and the buffer
    // is shrunk to what was read.
    buffer.size_ = got;
    return buffer;
}

long SourceIo::read(Exiv2::byte* data, long count)
{
    long done = 0;
    while (done < count && position_ < size_) {
        const qint64 wanted = std::min<qint64>(count - done, size_ - position_);
        // A hit copies what the window holds from position_ onward; the loop comes back for any
        // rest.
        if (position_ >= windowStart_ && position_ < windowStart_ + windowLength_) {
            const qint64 take = std::min(wanted, windowStart_ + windowLength_ - position_);
            std::memcpy(data + done, window_.data() + (position_ - windowStart_), size_t(take));
            done += long(take);
            position_ += take;
        } else if (wanted >= kWindow) {
            const qint64 got =
                source_.ReadAt(position_, reinterpret_cast<char*>(data + done), wanted);
            if (got <= 0)
                break;
            done += long(got);
            position_ += got;
        } else {
            // The window is refilled from position_ and the next pass copies from it; a refill of
            // zero bytes means the source ended early, and the loop stops instead of spinning.
            window_.resize(kWindow);
            windowStart_ = position_;
            windowLength_ = std::max<qint64>(
                0, source_.ReadAt(position_, window_.data(), std::min(kWindow, size_ - position_)));
            if (windowLength_ == 0)
                break;
        }
    }
    // Any short read, whether from the view's end or the source's, sets eof.
    if (done < count)
        eof_ = true;
    return done;
}

int SourceIo::getb()
{
    Exiv2::byte byte = 0;
    return read(&byte, 1) == 1 ? byte : EOF;
}

void SourceIo::transfer(Exiv2::BasicIo&)
{
    throw Exiv2::Error(Exiv2::kerFunctionNotSupported, "transfer");
}

int SourceIo::seek(int64_t offset, Position from)
{
    qint64 base = 0;
    if (from == cur)
        base = position_;
    else if (from == end)
        base = size_;
    // Offsets come from the file: checked before they are added.
    if (offset > size_ || offset < -size_)
        return 1;
    const qint64 target = base + offset;
    if (target < 0)
        return 1;
    // Seeking past the end fails, sets eof and leaves position_ where it was; seeking to exactly
    // size_ succeeds.
    if (target > size_) {
        eof_ = true;
        return 1;
    }
    position_ = target;
    eof_ = false;
    return 0;
}

Exiv2::byte* SourceIo::mmap(bool writeable)
{
    if (writeable)
        throw Exiv2::Error(Exiv2::kerFunctionNotSupported, "mmap");
    // The copy is made at the first call and kept, so later calls return the same buffer without
    // reading again.
    if (whole_.size() != size_t(size_)) {
        whole_.assign(size_t(size_), 0);
        // A file cut short since it was opened reads as zeros past its new end.
        qint64 done = 0;
        while (done < size_) {
            const qint64 got =
                source_.ReadAt(done, reinterpret_cast<char*>(whole_.data()) + done, size_ - done);
            if (got <= 0)
                break;
            done += got;
        }
    }
    return whole_.data();
}

int SourceIo::munmap()
{
    return 0;
}

long SourceIo::tell() const
{
    return long(position_);
}

size_t SourceIo::size() const
{
    return size_t(size_);
}

bool SourceIo::isopen() const
{
    return true;
}

int SourceIo::error() const
{
    return 0;
}

bool SourceIo::eof() const
{
    return eof_;
}

std::string SourceIo::path() const
{
    return "metadata";
}

}  // namespace media::detail
