#include "history/journalwriter.h"

#include "core/bytepath.h"
#include "core/error.h"
#include "history/journalformat4.h"

bool JournalWriter::Create(const QByteArray& path, const RecordedRequest& request)
{
    if (!file_.Create(path, true))
        return false;
    path_ = path;
    request_ = request;
    copies_ = request.mode == PlacementMode::Copy;
    pending_ = journalfile::HeaderLines(request);
    return true;
}

void JournalWriter::Flush(std::unique_lock<std::mutex>& lock, bool durable)
{
    // After a failed write the file may end in part of a record: nothing more is added after
    // it, so that the part stays the torn end a reader passes over.
    if (!broken_.isEmpty()) {
        Error error(broken_);
        error.SetPath(path_);
        throw error;
    }
    try {
        file_.Append(pending_);
        // Keeps the buffer's room for the next batch.
        pending_.resize(0);
        if (durable) {
            // The name in the runs folder once, after the first records: by then the folder's
            // change is mostly on disk with them. Until then nothing else is written.
            if (!named_) {
                file_.DataSync();
                platform::SyncFolder(bytepath::FolderOf(path_).toByteArray());
                named_ = true;
            } else {
                lock.unlock();
                file_.DataSync();
                lock.lock();
            }
        }
    } catch (Error& e) {
        if (!lock.owns_lock())
            lock.lock();
        // Told again, with the system's reason, to whoever writes next (a copy run's own thread).
        broken_ = QStringLiteral(
                      "The run's journal could not be written, so nothing more is "
                      "placed: %1")
                      .arg(e.text());
        Error error(broken_);
        error.SetPath(path_);
        throw error;
    }
}

void JournalWriter::EndPlacedRange()
{
    if (rangeFirst_ < 0)
        return;
    pending_ += journalfile::PlacedRangeLine(rangeFirst_, rangeLast_);
    rangeFirst_ = -1;
}

void JournalWriter::Planned(const std::vector<PlannedPlacement>& batch)
{
    const qint64 now = platform::NowNs();
    // Made before the lock is taken, so that the other thread's reports do not wait for it.
    QByteArray records = journalfile::BatchLine(now);
    for (const PlannedPlacement& placement : batch)
        journalfile::AppendPlanLine(records, request_, planned_++, placement);
    {
        std::unique_lock lock(mutex_);
        EndPlacedRange();
        pending_ += records;
        Flush(lock, true);
    }
    // Waited without the lock, so that the placements of the batch before go on recording.
    // An undo tells a copy of this batch from a file that was at its name before by the copy's
    // birth or change time, which must then come after `now`. On a disk the sync itself outlasts
    // the clock's tick; where it returns at once, this waits out the rest of one.
    if (copies_)
        platform::WaitForStampsAfter(now);
}

void JournalWriter::MakingFolder(const QByteArray& folder)
{
    // Written at once, before the folder is made: an undo removes only the folders the journal
    // names (and only when empty). A date format may give empty and "." levels, which name no
    // other folder.
    std::unique_lock lock(mutex_);
    pending_ += journalfile::FolderLine(journalfile::WithoutEmptyLevels(folder));
    Flush(lock, false);
}

void JournalWriter::FolderMade(const QByteArray&)
{
    // Recorded before it was made.
}

void JournalWriter::Publishing(qint64 index, const platform::PublishedFile& file)
{
    // Written before the file appears, so that whatever has this identity at the target is
    // certainly the run's; a move's source goes only once the record is durable.
    std::unique_lock lock(mutex_);
    pending_ += journalfile::PublishLine(index, file);
    Flush(lock, !copies_);
}

void JournalWriter::Published(qint64 index, qint64 changedNs)
{
    // Goes out with the next record written: a run cut off before then leaves the copy to be
    // told by its bytes.
    const std::lock_guard lock(mutex_);
    pending_ += journalfile::PublishedLine(index, changedNs);
}

void JournalWriter::Placed(qint64 index, quint64 device, quint64 inode)
{
    const std::lock_guard lock(mutex_);
    ++placed_;
    if (device == 0 && inode == 0) {
        if (rangeFirst_ >= 0 && index == rangeLast_ + 1) {
            rangeLast_ = index;
            return;
        }
        EndPlacedRange();
        rangeFirst_ = rangeLast_ = index;
        return;
    }
    EndPlacedRange();
    pending_ += journalfile::PlacedLine(index, device, inode);
}

void JournalWriter::Finish(bool done, const QString& failure)
{
    std::unique_lock lock(mutex_);
    EndPlacedRange();
    pending_ += journalfile::EndLine(done, placed_, failure);
    // Not forced to disk: without it, a crash leaves a run that reads as interrupted, which
    // undoes just as exactly from the records of its placements.
    Flush(lock, false);
}
