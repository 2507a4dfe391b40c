#pragma once

// Reading parts of a file that another program may change at any time: the file is opened once,
// through a link only where asked and never blocking, and read with positioned reads into memory
// the caller owns (never mapped, so a file cut short while it is read gives short reads, not a
// crash).

#include "platform/files.h"

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

namespace platform {

class ReadOnlyFile {
public:
    // Opens `path` for reading. False when it is no regular file (a FIFO, socket, device or
    // folder; a link, even to a regular file, unless `links` says to follow it). Throws MissingFile
    // when nothing is at `path` any more, and Error with the system's text (and the path) for any
    // other failure, a missing permission among them.
    bool Open(const QByteArray& path, Links links = Links::AsLinks);

    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // The size when it was opened.
    qint64 size() const { return size_; }

    // Reads up to `length` bytes at `offset` into `data`; fewer only at the end of the file (which
    // may have moved since it was opened). Returns the bytes read, or -1 with the errno in
    // `err` when the system fails to read.
    qint64 ReadAt(qint64 offset, char* data, qint64 length, int& err) const;

private:
    int fd_ = -1;
    qint64 size_ = 0;
};

// The lines of a small text file, as a settings file is read.
struct TextLines {
    QStringList lines;  // each decoded from UTF-8, a byte that is none as U+FFFD
    bool utf8 = true;   // no line held such a byte
    bool whole = true;  // no line was left out for its length, and nothing after the bound
};

// The lines of the text file at `path`: CR LF, LF and a lone CR each end one, a leading byte-order
// mark is skipped, a line longer than `maxLineBytes` is left out as if it were not there, and
// nothing after the first `maxBytes` is read, so that no file, however large, is read into memory.
// No lines when no regular file is there: nothing, a link, a FIFO (never waited for), a device.
// Throws Error with the system's text when the file cannot be read.
TextLines ReadTextLines(const QByteArray& path, qsizetype maxLineBytes, qint64 maxBytes);

}  // namespace platform
