// The texts of failed file operations: each errno mapped to the split's failure condition that it
// means (target exists, source gone, folder missing, path too long ...), everything else the
// system's own text.

#include "platform/fileerrors_linux.h"

#include "core/bytepath.h"
#include "core/error.h"
#include "core/text.h"
#include "platform/fileerrors.h"

#include <cerrno>
#include <cstring>

namespace platform::detail {

// Each listed condition returns its own text; the empty result after the switch is reached only by
// a value outside the enum.
QString ConditionText(Condition condition)
{
    switch (condition) {
    case Condition::FileExists:
        return QStringLiteral("The specified file already exists");
    case Condition::FileNotFound:
        return QStringLiteral("The specified file was not found");
    case Condition::PathNotFound:
        return QStringLiteral("The specified path was not found");
    case Condition::PathTooLong:
        return QStringLiteral("The specified path is too long");
    case Condition::InvalidCharacters:
        return QStringLiteral("Invalid characters in path");
    case Condition::NotRegularFile:
        return QStringLiteral("The specified file is not a regular file");
    }
    return {};
}

void Throw(Condition condition)
{
    throw Error(ConditionText(condition));
}

QString SystemErrorText(int err)
{
    char buffer[256];
    // GNU strerror_r: returns the text, which may or may not be in `buffer`.
    const char* text = strerror_r(err, buffer, sizeof buffer);
    // Trims from the end only: a text ending in ". \n" loses those three characters, and a text
    // made only of blanks and full stops becomes empty.
    qsizetype length = qsizetype(std::strlen(text));
    while (length > 0) {
        const char c = text[length - 1];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '.')
            break;
        --length;
    }
    return QString::fromLocal8Bit(text, length);
}

void ThrowSystemErrorAt(int err, const QByteArray& path)
{
    Error error(SystemErrorText(err));
    error.SetPath(path);
    throw error;
}

void ThrowSystemError(int err, PathRole role)
{
    // No case needs a break, since each one ends in a throw or a [[noreturn]] call.
    switch (err) {
    case EEXIST:
        Throw(Condition::FileExists);
    case ENOENT:
        // On a source, a missing file can be passed over by the caller. On a target, MissingFolder
        // lets the caller make the folder and try again.
        if (role == PathRole::Source)
            throw MissingFile(ConditionText(Condition::FileNotFound));
        throw MissingFolder(ConditionText(Condition::PathNotFound));
    case ENOTDIR:
        // Same text as a missing folder, but a plain Error, so it is not taken for a folder that
        // can be made.
        Throw(Condition::PathNotFound);
    case ENAMETOOLONG:
        Throw(Condition::PathTooLong);
    default:
        throw Error(SystemErrorText(err));
    }
}

void ThrowChanged(const char* path)
{
    // Only the last level of the path is shown, through ShownPath.
    throw Error(QStringLiteral("The file \"%1\" changed while it was being copied or moved, and "
                               "was left in place")
                    .arg(ShownPath(bytepath::NameOf(path).toByteArray())));
}

void ThrowFolderNotMade(const QByteArray& folder, int err)
{
    // kLinkLeadsNowhere is -1, which no errno is, so the two reasons cannot be mixed up.
    Error error(QStringLiteral("The folder could not be made: %1")
                    .arg(err == kLinkLeadsNowhere
                             ? QStringLiteral("a symbolic link that leads nowhere has its name")
                             : SystemErrorText(err)));
    error.SetPath(folder);
    throw error;
}

bool IsSystemPath(const QByteArray& path)
{
    // A NUL byte would end the C string early, and a system call would then act on a shorter path.
    return std::memchr(path.constData(), 0, size_t(path.size())) == nullptr;
}

const char* SystemPath(const QByteArray& path)
{
    if (!IsSystemPath(path))
        Throw(Condition::InvalidCharacters);
    return path.constData();
}

}  // namespace platform::detail
