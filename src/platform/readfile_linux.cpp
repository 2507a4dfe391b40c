// Positioned reads of a regular file opened without following links, and the lines of a small
// text file read so.

#include "platform/readfile.h"

#include "platform/fileerrors.h"
#include "platform/fileerrors_linux.h"
#include "platform/retry_linux.h"

#include <QStringDecoder>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

using namespace detail;

bool ReadOnlyFile::Open(const QByteArray& path, Links links)
{
    const char* systemPath = SystemPath(path);
    // O_NONBLOCK: a FIFO (also one a link leads to) opens at once instead of waiting for a
    // writer; O_NOFOLLOW: a link fails with ELOOP. What was opened is checked on its descriptor.
    const int fd = open(systemPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY |
                                        (links == Links::AsLinks ? O_NOFOLLOW : 0));
    if (fd < 0) {
        const int err = errno;
        // ELOOP: a link (or, followed, a loop of them); ENXIO: a socket, or a device without a
        // driver.
        if (err == ELOOP || err == ENXIO)
            return false;
        if (err == ENOENT || err == ENOTDIR) {
            MissingFile missing(ConditionText(Condition::FileNotFound));
            missing.SetPath(path);
            throw missing;
        }
        ThrowSystemErrorAt(err, path);
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int err = errno;
        close(fd);
        ThrowSystemErrorAt(err, path);
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    fd_ = fd;
    size_ = st.st_size;
    return true;
}

ReadOnlyFile::~ReadOnlyFile()
{
    if (fd_ >= 0)
        close(fd_);
}

qint64 ReadOnlyFile::ReadAt(qint64 offset, char* data, qint64 length, int& err) const
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = RetryOnInterrupt(
            [&] { return pread(fd_, data + done, size_t(length - done), off_t(offset + done)); });
        if (got < 0) {
            err = errno;
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

namespace {

// Cuts the bytes handed to it into lines at "\r", "\n" and "\r\n", leaving out the lines that are
// too long.
class LineCutter {
public:
    explicit LineCutter(qsizetype maxLineBytes) : maxLineBytes_(maxLineBytes) {}

    void Take(const char* data, qsizetype size)
    {
        for (qsizetype i = 0; i < size; ++i) {
            const char c = data[i];
            const bool lineFeedOfCrLf = c == '\n' && afterCr_;
            afterCr_ = c == '\r';
            if (lineFeedOfCrLf)
                continue;
            if (c == '\r' || c == '\n') {
                EndLine();
            } else if (!tooLong_) {
                line_.append(c);
                if (line_.size() > maxLineBytes_) {
                    tooLong_ = true;
                    line_.clear();
                }
            }
        }
    }

    TextLines Finish(bool whole)
    {
        if (!line_.isEmpty() || tooLong_)
            EndLine();
        text_.whole = text_.whole && whole;
        return std::move(text_);
    }

private:
    void EndLine()
    {
        if (tooLong_) {
            text_.whole = false;
        } else {
            QByteArrayView bytes(line_);
            if (text_.lines.isEmpty() && bytes.startsWith("\xEF\xBB\xBF"))
                bytes = bytes.sliced(3);
            // A mark anywhere but at the file's start is a character of the line.
            QStringDecoder decoder(
                QStringDecoder::Utf8,
                QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
            text_.lines << decoder(bytes);
            text_.utf8 = text_.utf8 && !decoder.hasError();
        }
        line_.clear();
        tooLong_ = false;
    }

    const qsizetype maxLineBytes_;
    TextLines text_;
    QByteArray line_;
    bool tooLong_ = false;
    bool afterCr_ = false;
};

}  // namespace

TextLines ReadTextLines(const QByteArray& path, qsizetype maxLineBytes, qint64 maxBytes)
{
    ReadOnlyFile file;
    try {
        if (!file.Open(path))
            return {};
    } catch (const MissingFile&) {
        return {};
    }
    LineCutter cutter(maxLineBytes);
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    qint64 offset = 0;
    while (offset < maxBytes) {
        int err = 0;
        const qint64 got =
            file.ReadAt(offset, piece.data(), qMin<qint64>(piece.size(), maxBytes - offset), err);
        if (got < 0)
            ThrowSystemErrorAt(err, path);
        if (got == 0)
            return cutter.Finish(true);
        cutter.Take(piece.constData(), qsizetype(got));
        offset += got;
    }
    // One byte more tells a file that goes on past the bound from one that ends there.
    char more = 0;
    int err = 0;
    const qint64 beyond = file.ReadAt(offset, &more, 1, err);
    if (beyond < 0)
        ThrowSystemErrorAt(err, path);
    return cutter.Finish(beyond == 0);
}

}  // namespace platform
