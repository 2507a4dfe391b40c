#include "history/runjournal.h"

#include "core/error.h"

bool RunJournal::Create(const QByteArray& path, const RunSettings& settings)
{
    if (!file_.Create(path, true))
        return false;
    path_ = path;
    copies_ = settings.mode == PlacementMode::Copy;
    pending_ = journalfile::HeaderLines(settings);
    return true;
}

void RunJournal::Flush()
{
    // After a failed write the file may end in part of a record: nothing more is added after
    // it, so that the part stays the torn end a reader passes over.
    if (broken_) {
        Error error(QStringLiteral("The run's journal could not be written"));
        error.SetPath(path_);
        throw error;
    }
    try {
        file_.Append(pending_);
        file_.DataSync();
    } catch (Error& e) {
        broken_ = true;
        Error error(QStringLiteral("The run's journal could not be written, so nothing more is "
                                   "placed: %1")
                        .arg(e.text()));
        error.SetPath(path_);
        throw error;
    }
    pending_.clear();
}

void RunJournal::Planned(const std::vector<PlannedPlacement>& batch)
{
    const qint64 now = platform::NowNs();
    pending_ += journalfile::BatchLine(now);
    for (const PlannedPlacement& placement : batch)
        pending_ += journalfile::PlanLine(planned_++, placement);
    Flush();
    // An undo tells a copy of this batch from a file that was at its name before by the copy's
    // birth or change time, which must then come after `now`. On a disk the sync itself outlasts
    // the clock's tick; where it returns at once, this waits out the rest of one.
    if (copies_)
        platform::WaitForStampsAfter(now);
}

void RunJournal::FolderMade(const QByteArray& folder)
{
    pending_ += journalfile::FolderLine(folder);
}

void RunJournal::Placed(qint64 index, quint64 device, quint64 inode)
{
    ++placed_;
    pending_ += journalfile::PlacedLine(index, device, inode);
}

void RunJournal::Finish(bool done, const QString& failure)
{
    pending_ += journalfile::EndLine(done, placed_, failure);
    Flush();
}
