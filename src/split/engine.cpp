#include "split/engine.h"

#include "core/error.h"
#include "platform/files.h"
#include "split/dateformat.h"
#include "split/regional.h"

#include <vector>

namespace {

// The source folder's files, taken once before the first placement.
struct FileList {
    QString prefix;  // source folder text with exactly one separator added when it has none
    std::vector<QString> names;

    QString PathOf(const QString& name) const { return prefix + name; }
};

// Takes the file list and tells the observer how many files the run has.
FileList TakeFileList(const QString& source, SplitObserver* observer)
{
    FileList list;
    list.prefix = source.endsWith(u'/') ? source : source + u'/';
    list.names = platform::ListFileNames(source);
    if (observer)
        observer->Started(qint64(list.names.size()));
    return list;
}

// Counter of the numbered folders: "1", "2", ... "10", "11", never with leading zeros.
class FolderCounter {
public:
    const QString& Text() const { return text_; }
    void Advance() { text_ = QString::number(++value_); }

private:
    qint64 value_ = 1;
    QString text_ = QStringLiteral("1");
};

// Places one file in a sub-folder of the destination, as the settings say.
class Placer {
public:
    Placer(const QString& destination, const SplitSettings& settings, SplitObserver* observer)
        : destination_(destination),
          settings_(settings),
          observer_(observer),
          copy_(settings.SplitMode == PlacementMode::Copy)
    {
    }

    // `bytes` is the file's size where the caller looked it up, else -1.
    void Place(const QString& sourcePath, const QString& name, const QString& folderName,
               qint64 bytes)
    {
        // Runs of files share a folder: its path is built once for the run of them.
        if (folderName != folderName_ || folder_.isNull()) {
            folderName_ = folderName;
            folder_ = destination_ + u'/' + folderName;
        }
        QString target;
        target.reserve(folder_.size() + 1 + name.size());
        target.append(folder_).append(u'/').append(name);

        if (settings_.dryRun) {
            if (!platform::PathExists(sourcePath))
                throw Error(QStringLiteral("The specified file was not found"));
            if (platform::PathExists(target))
                throw Error(QStringLiteral("The specified file already exists"));
        } else {
            // The placement itself finds out whether the folder is there: a missing folder (the
            // first file of a folder, or one removed during the run) is made, then the file placed.
            // That spares a look-up per file, which costs as much as a tenth of a move.
            try {
                bytes = Put(sourcePath, target, bytes);
            } catch (const platform::MissingFolder&) {
                platform::CreateDirectory(folder_);
                bytes = Put(sourcePath, target, bytes);
            }
        }
        if (observer_)
            observer_->Placed(sourcePath, target, bytes < 0 ? 0 : bytes);
    }

private:
    qint64 Put(const QString& sourcePath, const QString& target, qint64 bytes) const
    {
        if (copy_)
            return platform::CopyFileNoReplace(sourcePath, target);
        platform::MoveFileNoReplace(sourcePath, target);
        return bytes;
    }

    const QString& destination_;
    const SplitSettings& settings_;
    SplitObserver* const observer_;
    const bool copy_;
    QString folderName_;
    QString folder_;
};

}  // namespace

void SplitBySize(const QString& source, const QString& destination, qint64 limit,
                 const SplitSettings& settings, SplitObserver* observer)
{
    const FileList list = TakeFileList(source, observer);
    Placer placer(destination, settings, observer);
    FolderCounter counter;
    qint64 total = 0;
    for (const QString& name : list.names) {
        const QString path = list.PathOf(name);
        platform::FileFacts facts;
        if (!platform::LookUpFile(path, facts))
            continue;  // vanished since the listing
        // Overflow-safe form of "total + size > limit"; sizes are never negative.
        if (total > limit || facts.size > limit - total) {
            counter.Advance();
            total = 0;
        }
        placer.Place(path, name, counter.Text(), facts.size);
        total += facts.size;
    }
}

void SplitByAmount(const QString& source, const QString& destination, qint64 limit,
                   const SplitSettings& settings, SplitObserver* observer)
{
    const FileList list = TakeFileList(source, observer);
    Placer placer(destination, settings, observer);
    FolderCounter counter;
    qint64 count = 0;
    for (const QString& name : list.names) {
        if (count >= limit) {
            counter.Advance();
            count = 0;
        }
        placer.Place(list.PathOf(name), name, counter.Text(), -1);
        ++count;
    }
}

void SplitByDate(const QString& source, const QString& destination, const SplitSettings& settings,
                 SplitObserver* observer)
{
    const FileList list = TakeFileList(source, observer);
    Placer placer(destination, settings, observer);
    const DateFolderFormatter formatter(settings.DateFolderFormat, CurrentRegionalSettings());
    for (const QString& name : list.names) {
        const QString path = list.PathOf(name);
        platform::FileFacts facts;
        if (!platform::LookUpFile(path, facts))
            continue;  // vanished since the listing
        QDateTime time;
        switch (settings.dateKind) {
        case DateKind::Created:
            time = platform::CreationTime(path);
            break;
        case DateKind::Modified:
            time = facts.lastWrite;
            break;
        case DateKind::Accessed:
            time = platform::LastAccessTime(path);
            break;
        }
        // Both separators of the system the formats were written for nest folders.
        QString folderName = formatter.Render(time);
        folderName.replace(u'\\', u'/');
        placer.Place(path, name, folderName, facts.size);
    }
}

void SplitFolder(SplitType type, const QString& source, const QString& destination, qint64 limit,
                 const SplitSettings& settings, SplitObserver* observer)
{
    switch (type) {
    case SplitType::BySize:
        SplitBySize(source, destination, limit, settings, observer);
        return;
    case SplitType::ByAmount:
        SplitByAmount(source, destination, limit, settings, observer);
        return;
    case SplitType::ByDate:
        SplitByDate(source, destination, settings, observer);
        return;
    }
}
