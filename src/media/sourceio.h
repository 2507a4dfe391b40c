#pragma once

// exiv2's view of a Source: read-only, limited to the first bytes of the file (where pictures keep
// their metadata), read on demand through a small window, never mapped.

#include "media/source.h"

#include <exiv2/exiv2.hpp>

#include <vector>

namespace media::detail {

class SourceIo : public Exiv2::BasicIo {
public:
    // exiv2 sees at most the first `limit` bytes of `source`.
    SourceIo(Source& source, qint64 limit);

    int open() override;
    int close() override;
    long write(const Exiv2::byte* data, long count) override;
    long write(Exiv2::BasicIo& source) override;
    int putb(Exiv2::byte data) override;
    Exiv2::DataBuf read(long count) override;
    long read(Exiv2::byte* data, long count) override;
    int getb() override;
    void transfer(Exiv2::BasicIo& source) override;
    int seek(int64_t offset, Position from) override;
    Exiv2::byte* mmap(bool writeable) override;
    int munmap() override;
    long tell() const override;
    size_t size() const override;
    bool isopen() const override;
    int error() const override;
    bool eof() const override;
    std::string path() const override;

private:
    Source& source_;
    const qint64 size_;
    qint64 position_ = 0;
    bool eof_ = false;
    // The bytes last read ahead, from windowStart_.
    std::vector<char> window_;
    qint64 windowStart_ = 0;
    qint64 windowLength_ = 0;
    // The whole view, for the parsers that want it in one piece (TIFF and the raws built on it).
    std::vector<Exiv2::byte> whole_;
};

}  // namespace media::detail
