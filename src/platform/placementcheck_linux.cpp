// The dry run's foresight on Linux: what a real placement would fail with, found by looking only.

#include "platform/files.h"

#include "core/bytepath.h"
#include "platform/fileerrors_linux.h"
#include "platform/safecopy_linux.h"

#include <QByteArrayList>

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

using namespace detail;

namespace {

// The Error that `throwing` throws.
template <typename Throwing>
Error Caught(Throwing throwing)
{
    try {
        throwing();
    } catch (const Error& e) {
        return e;
    }
    return Error(QString());  // not reached: `throwing` always throws
}

// Whether the running user may make and find entries in `folder` (its effective rights, as the
// system checks them for the real placement).
int FolderAccess(const char* folder)
{
    return faccessat(AT_FDCWD, folder, W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// Opens the source for reading as a copy would, and closes it again.
void CheckReadable(const char* source)
{
    Fd fd;
    struct stat st;
    OpenSource(source, false, fd, st);
}

}  // namespace

PlacementCheck::FolderAnswer PlacementCheck::LookAtFolder(const QByteArray& folder)
{
    FolderAnswer answer;

    // From the folder up to its deepest level that is there; the levels below it are the ones the
    // run would make.
    QByteArray level = folder;
    qsizetype missingFrom = folder.size();
    struct stat st;
    while (stat(level.constData(), &st) != 0) {
        const int err = errno;
        if (err == ENOTDIR) {  // a file where a folder should be
            answer.failure = Caught([] { Throw(Condition::PathNotFound); });
            return answer;
        }
        // A level too long for the system is not there either: the run would try to make it.
        if ((err != ENOENT && err != ENAMETOOLONG) || level == "." || level == "/") {
            answer.failure = Caught([err] { ThrowSystemError(err, PathRole::Target); });
            return answer;
        }
        // A link that leads nowhere is no level to make: the folder cannot be made there.
        if (struct stat link; err == ENOENT && lstat(level.constData(), &link) == 0) {
            answer.failure = Caught([&level] { ThrowFolderNotMade(level, kLinkLeadsNowhere); });
            return answer;
        }
        missingFrom = bytepath::NameOf(level).data() - level.constData();
        const QByteArrayView above = bytepath::FolderOf(level);
        level = above.isEmpty() ? QByteArrayLiteral(".") : above.toByteArray();
    }
    if (!S_ISDIR(st.st_mode)) {
        answer.failure = Caught([] { Throw(Condition::PathNotFound); });
        return answer;
    }
    answer.device = quint64(st.st_dev);
    answer.exists = missingFrom == folder.size();

    if (const int err = FolderAccess(level.constData()); err != 0) {
        // Into a folder that is there the placement itself fails with the system's text; a folder
        // that cannot be made is named, with the reason.
        if (answer.exists) {
            answer.failure = Caught([err] { ThrowSystemError(err, PathRole::Target); });
        } else {
            const qsizetype end = folder.indexOf('/', missingFrom);
            const QByteArray first = folder.left(end < 0 ? folder.size() : end);
            answer.failure = Caught([&first, err] { ThrowFolderNotMade(first, err); });
        }
        return answer;
    }
    for (const QByteArray& name : folder.mid(missingFrom).split('/')) {
        if (name.size() > NAME_MAX) {
            answer.failure = Caught([] { Throw(Condition::PathTooLong); });
            return answer;
        }
    }
    return answer;
}

const PlacementCheck::FolderAnswer& PlacementCheck::AnswerFor(const QByteArray& folder)
{
    if (const auto found = folders_.constFind(folder); found != folders_.cend())
        return *found;
    if (folders_.size() >= kMostFolders)
        folders_.clear();
    return *folders_.insert(folder, LookAtFolder(folder));
}

bool PlacementCheck::FolderExists(const QByteArray& folder)
{
    return AnswerFor(folder).exists;
}

void PlacementCheck::LookAtSourceFolder(QByteArrayView folder)
{
    sourceFolder_ = folder.toByteArray();
    sourceFolderAccess_ = FolderAccess(sourceFolder_.constData());
    struct stat st;
    sourceDevice_.reset();
    if (stat(sourceFolder_.constData(), &st) == 0)
        sourceDevice_ = quint64(st.st_dev);
}

PlacementCheck::PlacementCheck(bool copy) : copy_(copy), user_(geteuid()) {}

void PlacementCheck::Check(const QByteArray& source, const QByteArray& folder,
                           const QByteArray& target, const FileFacts* seen)
{
    const char* from = SystemPath(source);
    SystemPath(folder);
    const char* to = SystemPath(target);

    // A copy opens the source for reading first; a move renames it, which needs it there (as the
    // look-up just found it, where the run made one).
    struct stat sourceStat;
    bool sourceLooked = false;
    if (copy_) {
        // The owner's read bit is the owner's right, whatever access lists say of others: then
        // the look-up has answered, and a second walk of the path is spared.
        const bool readable = seen && seen->owner == user_ && (seen->mode & S_IRUSR);
        if (!readable && faccessat(AT_FDCWD, from, R_OK, AT_EACCESS) != 0)
            ThrowSystemError(errno, PathRole::Source);
    } else if (!seen) {
        if (lstat(from, &sourceStat) != 0)
            ThrowSystemError(errno, PathRole::Source);
        sourceLooked = true;
    }

    const FolderAnswer& answer = AnswerFor(folder);
    if (answer.failure)
        throw *answer.failure;
    if (target.size() >= PATH_MAX)
        Throw(Condition::PathTooLong);
    if (answer.exists) {
        struct stat there;
        if (lstat(to, &there) == 0)
            Throw(Condition::FileExists);
        if (errno != ENOENT)
            ThrowSystemError(errno, PathRole::Target);
    }

    if (!copy_) {
        // The source's name goes from its folder; across file systems its bytes are read first
        // (a link is made anew instead).
        if (const QByteArrayView sourceFolder = bytepath::FolderOf(source);
            sourceFolder_.isNull() || sourceFolder_.compare(sourceFolder) != 0)
            LookAtSourceFolder(sourceFolder);
        if (sourceFolderAccess_ != 0)
            ThrowSystemError(sourceFolderAccess_, PathRole::Source);
        if (sourceDevice_ != answer.device) {
            if (!sourceLooked && lstat(from, &sourceStat) != 0)
                ThrowSystemError(errno, PathRole::Source);
            if (quint64(sourceStat.st_dev) != answer.device && !S_ISLNK(sourceStat.st_mode))
                CheckReadable(from);
        }
    }
}

}  // namespace platform
