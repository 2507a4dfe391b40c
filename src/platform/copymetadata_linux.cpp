// What a safe copy keeps of its source besides the bytes, on Linux: the owner where permitted, the
// permission bits, the extended attributes (user attributes, ACLs, security labels) where the
// copy's file system takes them, and the times. The attributes it refuses are reported, as cp -a
// and mv do, and do not stop the copy.

#include "platform/copymetadata_linux.h"

#include "core/text.h"
#include "platform/fileerrors_linux.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform::detail {

namespace {

// The most bytes the system gives for a list of attribute names, and for one value (XATTR_LIST_MAX,
// XATTR_SIZE_MAX).
constexpr size_t kMostAttributeBytes = 65536;

void NoteNotKept(QStringList& notKept, const char* name, int err)
{
    notKept << ShownPath(QByteArray(name)) + QStringLiteral(" (") + SystemErrorText(err) + u')';
}

// Copies the extended attributes of a source to its copy, all of them, through `list`, `get` and
// `set` (the calls of the source's listxattr and getxattr, the copy's setxattr): the system lists
// only those the running user may read, and the copy's file system takes or refuses each one.
// What is not kept is added to `notKept`.
template <typename List, typename Get, typename Set>
void CopyAttributesWith(const List& list, const Get& get, const Set& set, QStringList& notKept)
{
    std::vector<char> names(kMostAttributeBytes);
    const ssize_t length = list(names.data(), names.size());
    if (length < 0) {
        // ENOTSUP: the source's file system has none.
        if (errno != ENOTSUP)
            notKept << QStringLiteral("all (") + SystemErrorText(errno) + u')';
        return;
    }
    std::vector<char> value(kMostAttributeBytes);
    for (const char* name = names.data(); name < names.data() + length;
         name += std::strlen(name) + 1) {
        const ssize_t size = get(name, value.data(), value.size());
        if (size < 0) {
            if (errno != ENODATA)  // removed since it was listed
                NoteNotKept(notKept, name, errno);
            continue;
        }
        if (set(name, value.data(), size_t(size)) != 0)
            NoteNotKept(notKept, name, errno);
    }
}

// The attributes of the open file `source`, given to the open file `copy`.
void CopyAttributes(int source, int copy, QStringList& notKept)
{
    CopyAttributesWith(
        [source](char* names, size_t size) { return flistxattr(source, names, size); },
        [source](const char* name, void* value, size_t size) {
            return fgetxattr(source, name, value, size);
        },
        [copy](const char* name, const void* value, size_t size) {
            return fsetxattr(copy, name, value, size, 0);
        },
        notKept);
}

// The attributes of the link `source`, given to the link `copy` (a link cannot be opened).
void CopyLinkAttributes(const char* source, const char* copy, QStringList& notKept)
{
    CopyAttributesWith(
        [source](char* names, size_t size) { return llistxattr(source, names, size); },
        [source](const char* name, void* value, size_t size) {
            return lgetxattr(source, name, value, size);
        },
        [copy](const char* name, const void* value, size_t size) {
            return lsetxattr(copy, name, value, size, 0);
        },
        notKept);
}

}  // namespace

void KeepSourceAttributes(int source, int copy, const struct stat& st, bool keepOwner,
                          bool keepAccessTime, QStringList* attributesNotKept)
{
    mode_t mode = st.st_mode & 0777;
    if (keepOwner && fchown(copy, st.st_uid, st.st_gid) == 0)
        mode = st.st_mode & 07777;
    // EPERM and EOPNOTSUPP: a file system without Unix permission bits (FAT and the like).
    if (fchmod(copy, mode) != 0 && errno != EPERM && errno != EOPNOTSUPP)
        ThrowSystemError(errno, PathRole::Target);
    // After the owner, whose change drops a file capability, and after the mode, which an access
    // list then matches.
    if (attributesNotKept != nullptr)
        CopyAttributes(source, copy, *attributesNotKept);
    // The source's times as it was opened, before the copy read it. The access time, where not
    // kept, is set to now rather than left out: a FUSE pass-through may drop a modification time
    // that comes alone.
    const struct timespec times[2] = {keepAccessTime ? st.st_atim : timespec{0, UTIME_NOW},
                                      st.st_mtim};
    if (futimens(copy, times) != 0)
        ThrowSystemError(errno, PathRole::Target);
}

void KeepLinkAttributes(const char* source, const char* copy, const struct stat& st,
                        QStringList& notKept)
{
    fchownat(AT_FDCWD, copy, st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW);
    CopyLinkAttributes(source, copy, notKept);
    // The times `st` holds are from before the link was read.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    utimensat(AT_FDCWD, copy, times, AT_SYMLINK_NOFOLLOW);  // best effort
}

QString NotKeptText(const QStringList& notKept)
{
    if (notKept.isEmpty())
        return {};
    return QStringLiteral("Extended attributes not kept: ") + notKept.join(QStringLiteral(", ")) +
           u'.';
}

}  // namespace platform::detail
