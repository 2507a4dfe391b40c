#pragma once

// The texts of failed file operations on Linux, which every file of the Linux backend throws: the
// split's failure conditions, the system's own texts, and the refusal of a path that no system
// call can take.

#include <QByteArray>
#include <QString>

namespace platform::detail {

// The failure conditions of a split that exist on Linux, plus the refusal of a source that is not
// a regular file.
enum class Condition {
    FileExists,         // "The specified file already exists"
    FileNotFound,       // "The specified file was not found"
    PathNotFound,       // "The specified path was not found"
    PathTooLong,        // "The specified path is too long"
    InvalidCharacters,  // "Invalid characters in path"
    NotRegularFile,     // "The specified file is not a regular file"
};

QString ConditionText(Condition condition);
[[noreturn]] void Throw(Condition condition);

// Which path of an operation an errno was met on; it decides what ENOENT means.
enum class PathRole {
    Source,  // ENOENT: "The specified file was not found"
    Target,  // ENOENT: "The specified path was not found" (the target's folder is missing)
};

// The system's own text for `err` (strerror), with trailing blanks, line breaks and full stops
// removed: "No space left on device", "Read-only file system", "Permission denied".
QString SystemErrorText(int err);

// Throws SystemErrorText(err) with `path` as the error's path.
[[noreturn]] void ThrowSystemErrorAt(int err, const QByteArray& path);

// Throws the text the user sees for `err` met on a path in `role`: EEXIST, ENOENT, ENOTDIR and
// ENAMETOOLONG map to the conditions above, everything else gives SystemErrorText. ENOENT throws
// MissingFile on a source, MissingFolder on a target.
[[noreturn]] void ThrowSystemError(int err, PathRole role);

// "The file "<name>" changed while it was being copied or moved, and was left in place", the
// name being the last level of `path`.
[[noreturn]] void ThrowChanged(const char* path);

// "The folder could not be made: REASON", with the folder as the error's path: `err` is the
// system's reason, or kLinkLeadsNowhere where a link that leads nowhere holds the folder's name.
inline constexpr int kLinkLeadsNowhere = -1;
[[noreturn]] void ThrowFolderNotMade(const QByteArray& folder, int err);

// False when `path` holds a NUL byte, which no system call can take.
bool IsSystemPath(const QByteArray& path);
// `path` as a system call takes it; throws "Invalid characters in path" for a NUL byte.
const char* SystemPath(const QByteArray& path);

}  // namespace platform::detail
