#pragma once

// Paths as the system names files: bytes, never decoded. A separator is '/', repeated separators
// count as one and separators at the end are no level ("/a//b/" has the levels "a" and "b").

#include <QByteArray>
#include <QByteArrayView>

namespace bytepath {

// The folder that holds the last level of `path`, as the start of `path`: "/a" for "/a/b", "/"
// for "/a", "a" for "a/b". A name without a folder is in "."; the root and "" have no folder
// above them: "".
QByteArrayView FolderOf(QByteArrayView path);

// The last level of `path`: "b" for "/a/b" and "/a/b/", "" for "/" and "".
QByteArrayView NameOf(QByteArrayView path);

// `name` in `folder`: one separator between them, none added where `folder` ends in one ("/");
// in no folder ("") it is `name` itself, never a name in the root.
QByteArray Joined(QByteArrayView folder, QByteArrayView name);

// `path` with a separator at its end, so that a prefix test with it matches only what lies
// within the folder ("/a/" is no prefix of "/ab").
QByteArray AsFolder(QByteArrayView path);

// The one rule for where a split places a file: DESTINATION/FOLDER/NAME. The split folder
// `folder` of the destination `destination`, with exactly one separator between them whatever
// either holds (a folder name may hold levels of its own, even empty ones), so that the folder
// and the name can be found again from the destination's length.
QByteArray SplitFolder(QByteArrayView destination, QByteArrayView folder);
// The file `name` in the split folder `splitFolder` (as SplitFolder gives it).
QByteArray SplitTarget(QByteArrayView splitFolder, QByteArrayView name);

}  // namespace bytepath
