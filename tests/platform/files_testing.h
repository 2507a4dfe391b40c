#pragma once

// Helpers of the file-operation tests: real files in temporary folders, read back with plain
// system calls, and tmpfs mounts for the faults (root only).

#include "core/error.h"
#include "platform/copyforcing_linux.h"
#include "platform/journalfiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <map>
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

// File-system paths are bytes, as the file operations take them.
using Path = QByteArray;

inline Path Enc(const QString& path)
{
    return QFile::encodeName(path);
}

inline int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    remove(path);
    return 0;
}

// Removes `path` with all it holds, names that are not UTF-8 included (QDir would miss them).
inline void RemoveTree(const Path& path)
{
    nftw(path.constData(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// A temporary folder, removed with all it holds when the object goes.
class TempDir {
public:
    TempDir()
    {
        QByteArray pattern = Enc(QDir::tempPath()) + "/plarion-test-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~TempDir()
    {
        if (!path_.isEmpty())
            RemoveTree(path_);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const Path& path() const { return path_; }

private:
    Path path_;
};

inline bool MakePath(const Path& path)
{
    return QDir().mkpath(QFile::decodeName(path));
}

inline void WriteFile(const Path& path, const QByteArray& content, mode_t mode = 0644)
{
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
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

inline QByteArray ReadFile(const Path& path)
{
    const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArrayLiteral("<unreadable>");
    struct stat st;
    QByteArray content(fstat(fd, &st) == 0 ? qsizetype(st.st_size) : 0, Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        if (done == content.size())
            content.resize(done + (1 << 16));
        const ssize_t n = read(fd, content.data() + done, size_t(content.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    close(fd);
    content.truncate(done);
    return content;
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

inline bool Lstat(const Path& path, struct stat& st)
{
    return lstat(path.constData(), &st) == 0;
}

// True when anything (a link too, even a dangling one) is at `path`.
inline bool Exists(const Path& path)
{
    struct stat st;
    return Lstat(path, st);
}

inline struct stat StatOf(const Path& path)
{
    struct stat st {};
    EXPECT_EQ(stat(path.constData(), &st), 0) << path.toStdString();
    return st;
}

inline void SetTimes(const Path& path, time_t atimeSeconds, long atimeNanos, time_t mtimeSeconds,
                     long mtimeNanos)
{
    const struct timespec times[2] = {{atimeSeconds, atimeNanos}, {mtimeSeconds, mtimeNanos}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.constData(), times, 0), 0) << std::strerror(errno);
}

inline void MakeLink(const Path& text, const Path& path)
{
    ASSERT_EQ(symlink(text.constData(), path.constData()), 0) << std::strerror(errno);
}

inline void MakeFifo(const Path& path)
{
    ASSERT_EQ(mkfifo(path.constData(), 0644), 0) << std::strerror(errno);
}

// Every entry of a folder, hidden ones included, in plain byte order.
inline QByteArrayList Entries(const Path& folder)
{
    QByteArrayList names;
    DIR* dir = opendir(folder.constData());
    if (dir == nullptr)
        return {QByteArrayLiteral("<unlistable>")};
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.append(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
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
inline QString ErrorWithin(const std::function<void()>& f, const Path& fifo, int seconds = 10)
{
    auto result = std::async(std::launch::async, [&] { return ErrorOf(f); });
    if (result.wait_for(std::chrono::seconds(seconds)) == std::future_status::timeout) {
        ADD_FAILURE() << "the operation blocked on " << fifo.toStdString();
        const int fd = open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            close(fd);
    }
    return result.get();
}

// Runs `f` as the unprivileged user and group `user` (65534, "nobody", unless told) in a child
// process, so that permission checks apply although the tests run as root, and returns what `f`
// returns. Run by an ordinary user, `f` runs in this process. Whatever `f` reaches must be open
// to that user.
inline QString AsUnprivileged(const std::function<QString()>& f, uid_t user = 65534)
{
    if (geteuid() != 0)
        return f();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return QStringLiteral("<no pipe>");
    const pid_t pid = fork();
    if (pid == 0) {
        QByteArray out;
        if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) {
            out = "<cannot drop privileges>";
        } else {
            try {
                out = f().toUtf8();
            } catch (const std::exception& e) {
                out = QByteArray("<exception> ") + e.what();
            }
        }
        for (qsizetype done = 0; done < out.size();) {
            const ssize_t n = write(fds[1], out.constData() + done, size_t(out.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        _exit(0);  // no destructors: the parent's temporary folders stay
    }
    close(fds[1]);
    QByteArray out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return QString::fromUtf8(out);
}

// How a test changes a source while it is copied or moved.
// Overwrite rewrites bytes in place and puts the modification time back: only the change time
// tells.
enum class Change { Append, Truncate, Overwrite, ReplaceByRename, Delete };

inline const char* ChangeName(Change change)
{
    static const char* const names[] = {"Append", "Truncate", "Overwrite", "ReplaceByRename",
                                        "Delete"};
    return names[int(change)];
}

// What the source at `path` holds after `change`, made to a file that held `before`; the
// "<unreadable>" of ReadFile for a deleted one.
inline QByteArray ChangedContent(Change change, const QByteArray& before)
{
    switch (change) {
    case Change::Append:
        return before + "appended";
    case Change::Truncate:
        return before.left(before.size() / 2);
    case Change::Overwrite:
        return QByteArrayLiteral("CHANGED") + before.mid(7);
    case Change::ReplaceByRename:
        return QByteArrayLiteral("the new version");
    case Change::Delete:
        break;
    }
    return QByteArrayLiteral("<unreadable>");
}

inline void ChangeSource(Change change, const Path& path, const QByteArray& before)
{
    switch (change) {
    case Change::Append: {
        const int fd = open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ASSERT_EQ(write(fd, "appended", 8), 8);
        close(fd);
        break;
    }
    case Change::Truncate:
        ASSERT_EQ(truncate(path.constData(), before.size() / 2), 0) << std::strerror(errno);
        break;
    case Change::Overwrite: {
        struct stat st;
        ASSERT_EQ(stat(path.constData(), &st), 0) << std::strerror(errno);
        // Where the kernel stamps files from a coarse clock, a change within the tick of the
        // file's writing would keep its change time too.
        platform::WaitForStampsAfter(qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec);
        const int fd = open(path.constData(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ASSERT_EQ(pwrite(fd, "CHANGED", 7, 0), 7);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(futimens(fd, times), 0) << std::strerror(errno);
        close(fd);
        break;
    }
    case Change::ReplaceByRename:
        WriteFile(path + ".new", ChangedContent(change, before));
        ASSERT_EQ(rename((path + ".new").constData(), path.constData()), 0) << std::strerror(errno);
        break;
    case Change::Delete:
        ASSERT_EQ(unlink(path.constData()), 0) << std::strerror(errno);
        break;
    }
}

// Places `source` at `target` through `place` while the source is changed as `change` says at
// `stage` of the copy, and checks that the run stops with the text that names the file, that the
// source holds what the change left, and that the target holds nothing (the change came before
// publishing) or the whole file as it was (after).
inline void ExpectChangeCaught(const std::function<void()>& place, const Path& source,
                               const Path& target, Change change, platform::detail::CopyStage stage)
{
    using platform::detail::CopyStage;
    const QByteArray content = Pattern(300000, 7);
    WriteFile(source, content);
    struct HookReset {
        ~HookReset() { platform::detail::copyStageHook = nullptr; }
    } reset;
    int calls = 0;
    platform::detail::copyStageHook = [&](CopyStage at) {
        if (at == stage && calls++ == 0)
            ChangeSource(change, source, content);
    };
    const qsizetype slash = source.lastIndexOf('/');
    EXPECT_EQ(ErrorOf(place),
              QStringLiteral("The file \"%1\" changed while it was being copied or moved, and "
                             "was left in place")
                  .arg(QString::fromUtf8(source.mid(slash + 1))));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ReadFile(source), ChangedContent(change, content));
    const Path folder = target.left(target.lastIndexOf('/'));
    if (stage == CopyStage::DataCopied) {
        EXPECT_EQ(Entries(folder), QByteArrayList{}) << "nothing published, no temporary file";
    } else {
        EXPECT_EQ(ReadFile(target), content) << "the whole file as it was when it was copied";
        EXPECT_EQ(Entries(folder), QByteArrayList{target.mid(target.lastIndexOf('/') + 1)});
    }
}

inline std::string S(const QString& text)
{
    return text.toStdString();
}

inline std::string S(const QByteArray& bytes)
{
    return bytes.toStdString();
}

// Extended attributes by name.
using Attributes = std::map<std::string, QByteArray>;

// Every extended attribute of `path` that the running user can read.
inline Attributes AttributesOf(const Path& path)
{
    Attributes found;
    char names[65536];
    const ssize_t length = llistxattr(path.constData(), names, sizeof names);
    for (const char* name = names; length > 0 && name < names + length;
         name += std::strlen(name) + 1) {
        QByteArray value(65536, Qt::Uninitialized);
        const ssize_t size = lgetxattr(path.constData(), name, value.data(), size_t(value.size()));
        if (size >= 0)
            found[name] = value.left(size);
    }
    return found;
}

inline void SetAttributes(const Path& path, const Attributes& attributes)
{
    for (const auto& [name, value] : attributes)
        ASSERT_EQ(
            setxattr(path.constData(), name.c_str(), value.constData(), size_t(value.size()), 0), 0)
            << name << ": " << std::strerror(errno);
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
        mountPoint_ = base_.path() + "/mnt";
        if (mkdir(mountPoint_.constData(), 0755) != 0) {
            why = std::string("mkdir: ") + std::strerror(errno);
            return false;
        }
        const std::string options = std::string("size=") + size + ",mode=0755";
        if (mount("tmpfs", mountPoint_.constData(), "tmpfs", 0, options.c_str()) != 0) {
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
        return mount("tmpfs", mountPoint_.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                     options.c_str()) == 0;
    }

    void TearDown() override
    {
        if (mounted_ && umount2(mountPoint_.constData(), 0) != 0)
            umount2(mountPoint_.constData(), MNT_DETACH);
        mounted_ = false;
    }

    // The tmpfs, and a folder on the file system of the temporary folder (another one).
    Path Mount() const { return mountPoint_; }
    Path Local() const { return base_.path() + "/local"; }

    void SetUp() override { ASSERT_TRUE(MakePath(Local())); }

private:
    TempDir base_;
    Path mountPoint_;
    std::string size_;
    bool mounted_ = false;
};

// A FUSE pass-through (bindfs) of `backing` on `at`, as a network-like file system: the kernel
// answers look-ups from its attribute cache, and there is no O_TMPFILE and no
// RENAME_NOREPLACE. `options` go to bindfs as they are ("--xattr-none"). Unmounted when the
// object goes. Root only.
class Bindfs {
public:
    Bindfs(const Path& backing, const Path& at, const std::string& options = {}) : at_(at)
    {
        if (geteuid() != 0) {
            why_ = "needs root to mount bindfs";
            return;
        }
        if (!MakePath(backing) || !MakePath(at)) {
            why_ = "cannot make the folders";
            return;
        }
        const std::string command = "bindfs " + options + " '" + backing.toStdString() + "' '" +
                                    at.toStdString() + "' 2>&1";
        if (std::system(command.c_str()) != 0) {
            why_ = "cannot mount bindfs (" + command + ")";
            return;
        }
        mounted_ = true;
    }
    ~Bindfs()
    {
        if (mounted_ && umount2(at_.constData(), 0) != 0)
            umount2(at_.constData(), MNT_DETACH);
    }
    Bindfs(const Bindfs&) = delete;
    Bindfs& operator=(const Bindfs&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }

private:
    Path at_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace filetest
