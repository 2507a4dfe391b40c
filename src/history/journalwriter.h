#pragma once

// The journal of one real run, as the run writes it: each batch of planned placements is on disk
// for good before any of them is made; what the run reports of its placements and folders goes
// out with the next batch, and the closing record ends the file. A batch is written on the run's
// second thread while the run's own reports the placements of the batch before: each write holds
// whole records, one write at a time, and a flush lets the other thread write meanwhile.

#include "history/journalfile.h"
#include "platform/journalfiles.h"
#include "split/engine.h"

#include <QByteArray>
#include <QString>

#include <mutex>

class JournalWriter final : public PlacementJournal {
public:
    // Makes the journal file at `path`, which must be free, and holds its lock while the run
    // lasts, so that no undo reads a run that is still going. False when the name is taken.
    // Throws Error when the file cannot be made.
    bool Create(const QByteArray& path, const RecordedRequest& request);

    void Planned(const std::vector<PlannedPlacement>& batch) override;
    void MakingFolder(const QByteArray& folder) override;
    void FolderMade(const QByteArray& folder) override;
    void Publishing(qint64 index, const platform::PublishedFile& file) override;
    void Published(qint64 index, qint64 changedNs) override;
    void Placed(qint64 index, quint64 device, quint64 inode) override;

    // The closing record: the run was done, or stopped with `failure`. Throws Error when it
    // cannot be written.
    void Finish(bool done, const QString& failure);

    const QByteArray& path() const { return path_; }

private:
    // Writes what is pending, and with `durable` makes it durable; a failure is the journal's
    // own. `lock` holds mutex_ and is held again on return.
    void Flush(std::unique_lock<std::mutex>& lock, bool durable);
    // The placed records of moves in a row go out as one range.
    void EndPlacedRange();

    // Set once, or used by Planned only.
    QByteArray path_;
    RecordedRequest request_;
    bool copies_ = false;
    qint64 planned_ = 0;
    // Guards everything below, but for the flush of file_, which lets the other thread write.
    std::mutex mutex_;
    platform::AppendFile file_;
    QByteArray pending_;
    QString broken_;  // why a write failed; empty while none did
    qint64 placed_ = 0;
    qint64 rangeFirst_ = -1;  // the range of placed moves not yet recorded, where there is one
    qint64 rangeLast_ = -1;
    bool named_ = false;  // the file's name in its folder is durable
};
