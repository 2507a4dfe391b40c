#pragma once

// The file operations the split engine relies on. One backend per system, chosen in CMake; every
// failure throws Error with the text the user sees.

#include "core/error.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <vector>

namespace platform {

// The failure "The specified path was not found" where a folder that the path runs through is not
// there, so that a caller can make the folder and try again.
class MissingFolder : public Error {
public:
    using Error::Error;
};

// The names of the entries in the top level of `folder` that are to be split: regular files and
// links to regular files, hidden ones included. Folders, links to folders and special files
// (FIFOs, sockets, devices) and links that lead nowhere are left out. The names come in the order
// the system the program was made for lists a folder: compared without regard to letter case
// (each character upper-cased, then compared by code), ties by plain code order.
// Throws "The specified path was not found" when the folder is not there.
std::vector<QString> ListFileNames(const QString& folder);

struct FileFacts {
    qint64 size = 0;
    QDateTime lastWrite;  // local time
};

// Size and last-write time of the file at `path` (links followed); false when it is no longer
// there.
bool LookUpFile(const QString& path, FileFacts& facts);

// Creation (birth) and last-access time in local time, links followed. When the time cannot be
// read the result is the zero time, 30 December 1899 00:00.
QDateTime CreationTime(const QString& path);
QDateTime LastAccessTime(const QString& path);
QDateTime ZeroTime();

// True when a folder exists at `path` (links followed).
bool DirectoryExists(const QString& path);
// True when anything (a link too, even a dangling one) is at `path`.
bool PathExists(const QString& path);

// Creates `path` and every missing level above it. Throws when the folder cannot be made.
void CreateDirectory(const QString& path);

// Copies `source` to `target` and never replaces anything at `target`: the copy appears there
// whole, with the source's modification time and permission bits, or not at all.
// Returns the number of bytes copied. Throws MissingFolder when the target's folder is not there.
qint64 CopyFileNoReplace(const QString& source, const QString& target);

// Moves `source` to `target` without ever replacing anything at `target`; across file systems the
// file is copied safely, made durable, then the source is deleted (both stay when that fails).
// Throws MissingFolder when the target's folder is not there.
void MoveFileNoReplace(const QString& source, const QString& target);

}  // namespace platform
