#include "split/datefolders.h"

#include "core/error.h"

namespace {

constexpr size_t kMostKept = 4096;

// The folder path that `formatted` names, both separators nesting. A level ".." would lead out
// of the destination: refused.
QString FolderPath(const QString& format, const QString& formatted)
{
    QString path = formatted;
    path.replace(u'\\', u'/');
    for (QStringView level : QStringView(path).split(u'/')) {
        if (level == u"..")
            throw Error(QStringLiteral("The date folder format \"%1\" gives the folder name "
                                       "\"%2\", which leads out of the destination folder")
                            .arg(format, formatted));
    }
    return path;
}

}  // namespace

DateFolders::DateFolders(const QString& format, const RegionalSettings& regional)
    : format_(format), formatter_(format, regional), unit_(formatter_.Unit())
{
}

QString DateFolders::For(qint64 localMsecs)
{
    // Rounded down, also before 1970; the unit divides a day, so this never crosses a midnight.
    const qint64 key = localMsecs / unit_ - (localMsecs % unit_ < 0 ? 1 : 0);
    if (const auto found = made_.find(key); found != made_.end())
        return found->second;
    QString path = FolderPath(format_, formatter_.RenderLocal(localMsecs));
    if (made_.size() >= kMostKept)
        made_.clear();
    made_.emplace(key, path);
    return path;
}
