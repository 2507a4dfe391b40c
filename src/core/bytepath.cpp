/*
 * Splits and joins paths held as raw bytes, with '/' as the only separator, and never decodes
 * them. FolderOf and NameOf both first drop the separators at the end through WithoutEndSeparators
 * and then scan back to the last separator. Joined and AsFolder add a separator only where none is
 * there. SplitFolder and SplitTarget always put exactly one between their parts through
 * WithSeparator.
 */
#include "core/bytepath.h"

namespace bytepath {

namespace {

// The length of `path` without the separators at its end.
qsizetype WithoutEndSeparators(QByteArrayView path)
{
    qsizetype end = path.size();
    while (end > 0 && path[end - 1] == '/')
        --end;
    return end;
}

}  // namespace

QByteArrayView FolderOf(QByteArrayView path)
{
    qsizetype end = WithoutEndSeparators(path);
    if (end == 0)
        return {};
    // Having skipped the last name, `end` now sits just past the last separator; 0 means the path
    // had none, so "a" yields ".".
    while (end > 0 && path[end - 1] != '/')
        --end;
    if (end == 0)
        return ".";
    // Repeated separators before the name are dropped, but never the first character: "/a//b"
    // gives "/a", and "/a" stops at length 1 and gives "/".
    while (end > 1 && path[end - 1] == '/')
        --end;
    return path.first(end);
}

QByteArrayView NameOf(QByteArrayView path)
{
    const qsizetype end = WithoutEndSeparators(path);
    qsizetype start = end;
    // For "/" or "" the trimmed end is 0, so the slice is empty.
    while (start > 0 && path[start - 1] != '/')
        --start;
    return path.sliced(start, end - start);
}

QByteArray Joined(QByteArrayView folder, QByteArrayView name)
{
    QByteArray path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    // With an empty folder the result is `name` alone, and a folder of "/" gets no second
    // separator.
    if (!folder.isEmpty() && !folder.endsWith('/'))
        path.append('/');
    path.append(name);
    return path;
}

QByteArray AsFolder(QByteArrayView path)
{
    return path.endsWith('/') ? path.toByteArray() : path.toByteArray() + '/';
}

namespace {

QByteArray WithSeparator(QByteArrayView folder, QByteArrayView name)
{
    QByteArray path;
    path.reserve(folder.size() + 1 + name.size());
    // Unlike Joined, the separator is added even when `folder` already ends in one: "/d/" and "f"
    // give "/d//f".
    path.append(folder).append('/').append(name);
    return path;
}

}  // namespace

QByteArray SplitFolder(QByteArrayView destination, QByteArrayView folder)
{
    return WithSeparator(destination, folder);
}

QByteArray SplitTarget(QByteArrayView splitFolder, QByteArrayView name)
{
    return WithSeparator(splitFolder, name);
}

}  // namespace bytepath
