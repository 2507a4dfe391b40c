// How a finished safe copy gets the target's name on Linux without replacing anything there and
// without ever showing a partial file under it.
//
// The bytes go into an unnamed file in the target's folder (O_TMPFILE), which is linked in under
// the target's name only when it is complete (linkat fails with EEXIST when anything is there, and
// an unnamed file vanishes by itself when the process dies). Where the file system has no
// O_TMPFILE, a named temporary file ".plarion-XXXXXX.tmp" in the target's folder is moved in with
// renameat2(RENAME_NOREPLACE), or link() + unlink() where that flag is refused; it is removed on
// every failure path, and only a killed run can leave it behind.

#include "platform/copypublish_linux.h"

#include "core/bytepath.h"
#include "platform/fileerrors_linux.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <linux/capability.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::detail {

namespace {

// The folder of a path given as a QByteArray, as a NUL-terminated text without a copy: the
// separator after the folder is replaced by a NUL while this object lives.
class FolderOf {
public:
    explicit FolderOf(QByteArray& path)
    {
        const QByteArrayView folder = bytepath::FolderOf(path);
        if (folder == "/" || (folder.isEmpty() && path.startsWith('/'))) {
            folder_ = "/";
        } else if (folder.data() != path.constData()) {
            folder_ = ".";  // a bare name
        } else {
            cut_ = path.data() + folder.size();
            *cut_ = '\0';
            folder_ = path.constData();
        }
    }
    ~FolderOf()
    {
        if (cut_ != nullptr)
            *cut_ = '/';
    }
    FolderOf(const FolderOf&) = delete;
    FolderOf& operator=(const FolderOf&) = delete;

    const char* Path() const { return folder_; }

private:
    const char* folder_ = nullptr;
    char* cut_ = nullptr;
};

bool HasCapability(int capability)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    return (data[capability / 32].effective & (1u << (capability % 32))) != 0;
}

}  // namespace

Publish UnnamedWay()
{
    static const Publish way = [] {
        if (access("/proc/self/fd", X_OK) == 0)
            return Publish::UnnamedProcLink;
        if (HasCapability(CAP_DAC_READ_SEARCH))
            return Publish::UnnamedEmptyPath;
        return Publish::NamedRename;
    }();
    return way;
}

PendingCopy::~PendingCopy()
{
    fd.Reset();
    if (!temporaryName.isEmpty())
        unlink(temporaryName.constData());
}

void SyncFolderOf(QByteArray& target)
{
    FolderOf folder(target);
    Fd fd(open(folder.Path(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0 || fsync(fd.Get()) != 0)
        ThrowSystemError(errno, PathRole::Target);
}

void PublishNamed(QByteArray& temporaryName, const QByteArray& target, bool tryRename)
{
    if (tryRename) {
        if (renameat2(AT_FDCWD, temporaryName.constData(), AT_FDCWD, target.constData(),
                      RENAME_NOREPLACE) == 0) {
            temporaryName.clear();
            return;
        }
        if (errno != EINVAL && errno != ENOSYS)
            ThrowSystemError(errno, PathRole::Target);
    }
    if (link(temporaryName.constData(), target.constData()) != 0)
        ThrowSystemError(errno, PathRole::Target);
    // The copy is in place; the second name goes (on failure the destructor tries again).
    if (unlink(temporaryName.constData()) == 0)
        temporaryName.clear();
}

Publish OpenCopy(QByteArray& target, Publish asked, PendingCopy& pending)
{
    Publish publish = asked == Publish::Auto ? UnnamedWay() : asked;
    if (publish == Publish::UnnamedProcLink || publish == Publish::UnnamedEmptyPath) {
        FolderOf folder(target);
        pending.fd.Set(open(folder.Path(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (pending.fd.Get() < 0) {
            const int err = errno;
            // EISDIR: a kernel before 3.11, which takes O_TMPFILE for O_DIRECTORY.
            if (asked == Publish::Auto && (err == EOPNOTSUPP || err == EISDIR))
                publish = Publish::NamedRename;
            else
                ThrowSystemError(err, PathRole::Target);
        }
    }
    if (publish == Publish::NamedRename || publish == Publish::NamedLinkUnlink) {
        QByteArray name;
        {
            FolderOf folder(target);
            name.reserve(qsizetype(std::strlen(folder.Path())) + 32);
            name.append(folder.Path());
            name.append('/');
            name.append(kTemporaryPrefix);
            name.append("XXXXXX");
            name.append(kTemporarySuffix);
        }
        pending.fd.Set(mkostemps(name.data(), int(sizeof kTemporarySuffix - 1), O_CLOEXEC));
        if (pending.fd.Get() < 0)
            ThrowSystemError(errno, PathRole::Target);
        pending.temporaryName = std::move(name);
    }
    return publish;
}

void PublishCopy(PendingCopy& pending, Publish publish, const QByteArray& target)
{
    const int copy = pending.fd.Get();
    switch (publish) {
    case Publish::UnnamedProcLink: {
        char link[32];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", copy);
        if (linkat(AT_FDCWD, link, AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) != 0)
            ThrowSystemError(errno, PathRole::Target);
        break;
    }
    case Publish::UnnamedEmptyPath:
        if (linkat(copy, "", AT_FDCWD, target.constData(), AT_EMPTY_PATH) != 0)
            ThrowSystemError(errno, PathRole::Target);
        break;
    default:
        if (pending.fd.Close() != 0)
            ThrowSystemError(errno, PathRole::Target);
        PublishNamed(pending.temporaryName, target, publish == Publish::NamedRename);
        break;
    }
}

void MakeLinkAtTemporaryName(const char* text, QByteArray& target, PendingCopy& pending)
{
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name;
    {
        FolderOf folder(target);
        name = QByteArray(folder.Path()) + '/' + kTemporaryPrefix + "XXXXXX" + kTemporarySuffix;
    }
    char* const letters = name.data() + name.size() - 6 - qsizetype(sizeof kTemporarySuffix - 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (int i = 0; i < 6; ++i)
            letters[i] = kLetters[arc4random_uniform(sizeof kLetters - 1)];
        if (symlinkat(text, AT_FDCWD, name.constData()) == 0) {
            pending.temporaryName = std::move(name);
            return;
        }
        if (errno != EEXIST)
            ThrowSystemError(errno, PathRole::Target);
    }
    Throw(Condition::FileExists);
}

int LinkHeld(int held, const char* path, const char* target)
{
    switch (UnnamedWay()) {
    case Publish::UnnamedProcLink: {
        char link[32];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", held);
        return linkat(AT_FDCWD, link, AT_FDCWD, target, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
    }
    case Publish::UnnamedEmptyPath:
        return linkat(held, "", AT_FDCWD, target, AT_EMPTY_PATH) == 0 ? 0 : errno;
    default:
        return link(path, target) == 0 ? 0 : errno;
    }
}

}  // namespace platform::detail
