#pragma once

// Helpers of the file-operation tests: real files in temporary folders, read back with plain
// system calls, and tmpfs mounts for the faults (root only).

#include "core/error.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>

namespace filetest {

// The texts of the failures both test files check.
const QString kExists = QStringLiteral("The specified file already exists");
const QString kPathNotFound = QStringLiteral("The specified path was not found");
const QString kNotRegular = QStringLiteral("The specified file is not a regular file");

inline QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

inline QByteArray Enc(const QString& path)
{
    return QFile::encodeName(path);
}

inline void WriteFile(const QString& path, const QByteArray& content, mode_t mode = 0644)
{
    const int fd = open(Enc(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << path.toStdString() << ": " << std::strerror(errno);
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t n = write(fd, content.constData() + done, size_t(content.size() - done));
        ASSERT_GT(n, 0) << std::strerror(errno);
        done += n;
    }
    ASSERT_EQ(fchmod(fd, mode), 0);
    close(fd);
}

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<unreadable>");
    return file.readAll();
}

// Bytes that differ from block to block, so that a misplaced block shows.
inline QByteArray Pattern(qsizetype size, int seed = 1)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (qsizetype i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

inline bool Lstat(const QString& path, struct stat& st)
{
    return lstat(Enc(path).constData(), &st) == 0;
}

inline struct stat StatOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(stat(Enc(path).constData(), &st), 0) << path.toStdString();
    return st;
}

inline void SetTimes(const QString& path, time_t atimeSeconds, long atimeNanos, time_t mtimeSeconds,
                     long mtimeNanos)
{
    const struct timespec times[2] = {{atimeSeconds, atimeNanos}, {mtimeSeconds, mtimeNanos}};
    ASSERT_EQ(utimensat(AT_FDCWD, Enc(path).constData(), times, 0), 0) << std::strerror(errno);
}

inline void MakeLink(const QString& text, const QString& path)
{
    ASSERT_EQ(symlink(Enc(text).constData(), Enc(path).constData()), 0) << std::strerror(errno);
}

inline void MakeFifo(const QString& path)
{
    ASSERT_EQ(mkfifo(Enc(path).constData(), 0644), 0) << std::strerror(errno);
}

// Every entry of a folder, hidden ones included, in plain order.
inline QStringList Entries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    names.sort();
    return names;
}

// The text of the Error that `f` throws, or "(no error)".
inline QString ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Error& e) {
        return e.text();
    }
    return QStringLiteral("(no error)");
}

// Runs `f` in a thread of its own; when it takes longer than `seconds` (blocked on the FIFO at
// `fifo`), a writer opens and closes the FIFO so that the reader sees its end, and the test fails.
inline QString ErrorWithin(const std::function<void()>& f, const QString& fifo, int seconds = 10)
{
    auto result = std::async(std::launch::async, [&] { return ErrorOf(f); });
    if (result.wait_for(std::chrono::seconds(seconds)) == std::future_status::timeout) {
        ADD_FAILURE() << "the operation blocked on " << fifo.toStdString();
        const int fd = open(Enc(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            close(fd);
    }
    return result.get();
}

inline std::string S(const QString& text)
{
    return text.toStdString();
}

// A temporary folder with a small tmpfs mounted on it; the test is skipped when that cannot be
// done (not root, or no permission to mount). Unmounted when the fixture ends, also on failure.
class MountedTmpfs : public testing::Test {
protected:
    // Mounts a tmpfs of `size` ("1m") on Mount(); false and a skip reason when it cannot.
    bool MountTmpfs(const char* size, std::string& why)
    {
        if (geteuid() != 0) {
            why = "needs root to mount a tmpfs";
            return false;
        }
        mountPoint_ = base_.path() + QStringLiteral("/mnt");
        if (mkdir(Enc(mountPoint_).constData(), 0755) != 0) {
            why = std::string("mkdir: ") + std::strerror(errno);
            return false;
        }
        const std::string options = std::string("size=") + size + ",mode=0755";
        if (mount("tmpfs", Enc(mountPoint_).constData(), "tmpfs", 0, options.c_str()) != 0) {
            why = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
            return false;
        }
        mounted_ = true;
        size_ = size;
        return true;
    }

    bool RemountReadOnly()
    {
        const std::string options = "size=" + size_;
        return mount("tmpfs", Enc(mountPoint_).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                     options.c_str()) == 0;
    }

    void TearDown() override
    {
        if (mounted_ && umount2(Enc(mountPoint_).constData(), 0) != 0)
            umount2(Enc(mountPoint_).constData(), MNT_DETACH);
        mounted_ = false;
    }

    // The tmpfs, and a folder on the file system of the temporary folder (another one).
    QString Mount() const { return mountPoint_; }
    QString Local() const { return base_.path() + QStringLiteral("/local"); }

    void SetUp() override { ASSERT_TRUE(QDir().mkpath(Local())); }

private:
    QTemporaryDir base_;
    QString mountPoint_;
    std::string size_;
    bool mounted_ = false;
};

}  // namespace filetest
