#include "history/journalpaths.h"

#include "core/bytepath.h"

#include <QList>

#include <algorithm>
#include <string_view>

namespace journalfile {

namespace {

// Splits `path` after its first `prefix` bytes into its levels.
QList<QByteArray> LevelsAfter(const QByteArray& path, qsizetype prefix)
{
    return path.mid(prefix).split('/');
}

}  // namespace

bool IsPlainAbsolute(const QByteArray& path)
{
    if (path == "/")
        return true;
    if (!path.startsWith('/'))
        return false;
    for (const QByteArray& level : LevelsAfter(path, 1)) {
        if (level.isEmpty() || level == "." || level == "..")
            return false;
    }
    return true;
}

bool IsRunName(QByteArrayView name)
{
    const std::string_view bytes(name.data(), size_t(name.size()));
    return !bytes.empty() && bytes.find('/') == std::string_view::npos && bytes != "." &&
           bytes != "..";
}

bool IsRunSubFolder(QByteArrayView folder)
{
    // A date format may give empty or "." levels, which lead nowhere else.
    const std::string_view bytes(folder.data(), size_t(folder.size()));
    for (size_t start = 0;;) {
        const size_t end = std::min(bytes.find('/', start), bytes.size());
        if (bytes.substr(start, end - start) == "..")
            return false;
        if (end == bytes.size())
            return true;
        start = end + 1;
    }
}

bool IsRunPlacement(const RecordedRequest& run, const QByteArray& source, const QByteArray& target)
{
    const QByteArray from = bytepath::AsFolder(run.source);
    const QByteArray to = bytepath::AsFolder(run.destination);
    if (!source.startsWith(from) || !target.startsWith(to))
        return false;
    const QByteArray name = source.mid(from.size());
    if (name.isEmpty() || name.contains('/') || name == "." || name == ".." ||
        !target.endsWith('/' + name) || target.size() < to.size() + name.size())
        return false;
    // The levels between: a date format may give empty or "." levels, which lead nowhere else.
    const QList<QByteArray> levels = LevelsAfter(target, to.size());
    return !levels.contains("..");
}

bool IsRunFolder(const RecordedRequest& run, const QByteArray& folder)
{
    // The destination, a folder in it, or a level above it that the run made to reach it.
    if (!IsPlainAbsolute(folder))
        return false;
    return folder == run.destination || folder.startsWith(bytepath::AsFolder(run.destination)) ||
           run.destination.startsWith(bytepath::AsFolder(folder));
}

QByteArray WithoutEmptyLevels(const QByteArray& path)
{
    QByteArray plain;
    for (const QByteArray& level : path.split('/')) {
        if (!level.isEmpty() && level != ".")
            plain += '/' + level;
    }
    return plain.isEmpty() ? QByteArrayLiteral("/") : plain;
}

}  // namespace journalfile
