#include "split/engine.h"

#include "core/error.h"
#include "platform/files.h"
#include "split/datefolders.h"
#include "split/regional.h"

#include <optional>
#include <vector>

namespace {

// Runs `step`; an Error it throws is about `path`, unless it already names a path of its own.
template <typename Step>
auto About(const QByteArray& path, Step&& step)
{
    try {
        return step();
    } catch (Error& e) {
        if (e.path().isEmpty())
            e.SetPath(path);
        throw;
    }
}

// The source folder's files, taken once before the first placement.
struct FileList {
    QByteArray prefix;  // source folder with exactly one separator added when it has none
    std::vector<QByteArray> names;

    QByteArray PathOf(const QByteArray& name) const { return prefix + name; }
};

// Takes the file list and tells the observer how many files the run has.
FileList TakeFileList(const QByteArray& source, SplitObserver* observer)
{
    FileList list;
    list.prefix = source.endsWith('/') ? source : source + '/';
    list.names = About(source, [&source] { return platform::ListFileNames(source); });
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
    Placer(const QByteArray& destination, const SplitSettings& settings, SplitObserver* observer)
        : destination_(destination),
          observer_(observer),
          copy_(settings.SplitMode == PlacementMode::Copy)
    {
        if (settings.dryRun)
            check_.emplace(copy_);
        if (observer_) {
            progress_ = [this](qint64 copied, qint64 size) {
                observer_->Copying(*current_, copied, size);
            };
        }
    }
    Placer(const Placer&) = delete;
    Placer& operator=(const Placer&) = delete;

    // `bytes` is the file's size where the caller looked it up, else -1.
    void Place(const QByteArray& sourcePath, const QByteArray& name, const QString& folderName,
               qint64 bytes)
    {
        // Runs of files share a folder: its path is built once for the run of them.
        if (folderName != folderName_ || folder_.isNull()) {
            folderName_ = folderName;
            folder_ = destination_ + '/' + folderName.toUtf8();
        }
        QByteArray target;
        target.reserve(folder_.size() + 1 + name.size());
        target.append(folder_).append('/').append(name);

        if (check_) {
            check_->Check(sourcePath, folder_, target, bytes >= 0);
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
    qint64 Put(const QByteArray& sourcePath, const QByteArray& target, qint64 bytes)
    {
        current_ = &sourcePath;
        if (copy_)
            return platform::CopyFileNoReplace(sourcePath, target, progress_);
        platform::MoveFileNoReplace(sourcePath, target, progress_);
        return bytes;
    }

    const QByteArray& destination_;
    SplitObserver* const observer_;
    const bool copy_;
    std::optional<platform::PlacementCheck> check_;  // in a dry run
    QString folderName_;
    QByteArray folder_;
    // Tells the observer how the copy of *current_ advances; empty without an observer.
    platform::CopyProgress progress_;
    const QByteArray* current_ = nullptr;
};

// The file time that a date split of `kind` reads.
platform::FileTime TimeOf(DateKind kind)
{
    switch (kind) {
    case DateKind::Created:
        return platform::FileTime::Created;
    case DateKind::Modified:
        break;
    case DateKind::Accessed:
        return platform::FileTime::Accessed;
    }
    return platform::FileTime::Modified;
}

}  // namespace

void SplitBySize(const QByteArray& source, const QByteArray& destination, qint64 limit,
                 const SplitSettings& settings, SplitObserver* observer, PlacementJournal* /*journal*/)
{
    const FileList list = TakeFileList(source, observer);
    Placer placer(destination, settings, observer);
    FolderCounter counter;
    qint64 total = 0;
    for (const QByteArray& name : list.names) {
        const QByteArray path = list.PathOf(name);
        About(path, [&] {
            platform::FileFacts facts;
            if (!platform::LookUpFile(path, platform::FileTime::None, facts))
                return;  // vanished since the listing
            // Overflow-safe form of "total + size > limit"; sizes are never negative.
            if (total > limit || facts.size > limit - total) {
                counter.Advance();
                total = 0;
            }
            placer.Place(path, name, counter.Text(), facts.size);
            total += facts.size;
        });
    }
}

void SplitByAmount(const QByteArray& source, const QByteArray& destination, qint64 limit,
                   const SplitSettings& settings, SplitObserver* observer, PlacementJournal* /*journal*/)
{
    const FileList list = TakeFileList(source, observer);
    Placer placer(destination, settings, observer);
    FolderCounter counter;
    qint64 count = 0;
    for (const QByteArray& name : list.names) {
        if (count >= limit) {
            counter.Advance();
            count = 0;
        }
        const QByteArray path = list.PathOf(name);
        About(path, [&] { placer.Place(path, name, counter.Text(), -1); });
        ++count;
    }
}

void SplitByDate(const QByteArray& source, const QByteArray& destination,
                 const SplitSettings& settings, SplitObserver* observer, PlacementJournal* /*journal*/)
{
    const FileList list = TakeFileList(source, observer);
    Placer placer(destination, settings, observer);
    DateFolders folders(settings.DateFolderFormat, CurrentRegionalSettings());
    const platform::LocalClock clock;
    const platform::FileTime time = TimeOf(settings.dateKind);
    for (const QByteArray& name : list.names) {
        const QByteArray path = list.PathOf(name);
        About(path, [&] {
            platform::FileFacts facts;
            if (!platform::LookUpFile(path, time, facts))
                return;  // vanished since the listing
            placer.Place(path, name, folders.For(clock.Read(facts.time)), facts.size);
        });
    }
}

void SplitFolder(SplitType type, const QByteArray& source, const QByteArray& destination,
                 qint64 limit, const SplitSettings& settings, SplitObserver* observer, PlacementJournal* journal)
{
    switch (type) {
    case SplitType::BySize:
        SplitBySize(source, destination, limit, settings, observer, journal);
        return;
    case SplitType::ByAmount:
        SplitByAmount(source, destination, limit, settings, observer, journal);
        return;
    case SplitType::ByDate:
        SplitByDate(source, destination, settings, observer, journal);
        return;
    }
}
