/*
 * Runs a split on its own QThread and reports it through SplitRun's signals. A Reporter on that
 * thread counts placements, copies and refused attributes, and emits Progress only when
 * ProgressPace says a report is due. The thread then emits Finished once, with the final counts,
 * whether the split returned or threw. ProgressText and OutcomeText turn such a value into English
 * status lines. Start waits for the previous thread before making the next, and the destructor
 * waits as well, so the lambda's captured this outlives the thread.
 */
#include "app/splitrun.h"

#include "app/progresspace.h"
#include "core/error.h"
#include "core/numbers.h"
#include "history/journaledsplit.h"

#include <QLocale>

namespace {

// Collects the run's progress on the worker and sends it on at most every 100 ms. Per file it
// only counts and reads the clock.
class Reporter final : public SplitObserver {
public:
    explicit Reporter(SplitRun& run) : run_(run) {}

    // This report bypasses the pace, so the folder's count replaces the "reading" line at once;
    // Send also restarts the pace.
    void Started(qint64 fileCount) override
    {
        progress_.files = fileCount;
        Send();
    }

    void Placed(const QByteArray& source, const QByteArray&, qint64) override
    {
        ++progress_.placed;
        currentPath_ = source;
        // A placement ends any copy under way, so the byte figures are cleared; ProgressText then
        // drops its "(x of y)" part, which needs size > 0.
        progress_.copied = progress_.size = 0;
        // A placement that falls between reports only updates the counters; the next due report
        // carries them, and Final carries what the last pause held back.
        if (pace_.Due())
            Send();
    }

    void Copying(const QByteArray& source, qint64 copied, qint64 size) override
    {
        currentPath_ = source;
        progress_.copied = copied;
        progress_.size = size;
        if (pace_.Due())
            Send();
    }

    // This is only counted; it appears in OutcomeText, and triggers no report of its own.
    void NotKept(const QByteArray&, const QString&) override { ++progress_.notKept; }

    // This value is for Finished: it is built without sending or pacing, and its copy figures are
    // zeroed because the run is over.
    SplitProgress Final()
    {
        progress_.current = ShownName(currentPath_);
        progress_.copied = progress_.size = 0;
        return progress_;
    }

private:
    // The name is filled in only when a report goes out, so per-file work stays a byte-array
    // assignment. Calling Sent here makes the next report due 100 ms after this one.
    void Send()
    {
        progress_.current = ShownName(currentPath_);
        emit run_.Progress(progress_);
        pace_.Sent();
    }

    SplitRun& run_;
    SplitProgress progress_;
    QByteArray currentPath_;
    ProgressPace pace_;
};

}  // namespace

// Example: placed 2, files 5 and current "a.jpg", with no copy under way, give "Splitting: 2 of 5
// files placed - a.jpg".
QString ProgressText(const SplitProgress& progress)
{
    // A negative count means the folder has not been listed yet, as in the value Start emits
    // first.
    if (progress.files < 0)
        return QStringLiteral("Splitting: reading the source folder...");
    QString text = QStringLiteral("Splitting: %1 of %2 files placed")
                       .arg(progress.placed)
                       .arg(qMax<qint64>(progress.files, 0));
    if (!progress.current.isEmpty())
        text += QStringLiteral(" - ") + progress.current;
    if (progress.size > 0) {
        // The English locale is used whatever the system's, so the sizes match the English
        // sentence around them.
        const QLocale english(QLocale::English);
        text += QStringLiteral(" (%1 of %2)")
                    .arg(english.formattedDataSize(progress.copied, 1,
                                                   QLocale::DataSizeTraditionalFormat),
                         english.formattedDataSize(progress.size, 1,
                                                   QLocale::DataSizeTraditionalFormat));
    }
    return text;
}

// Example: placed 3, files 5, not completed, notKept 1 give "Stopped: 3 of 5 files placed. 1 of
// them without extended attributes that the destination refused."
QString OutcomeText(const SplitProgress& progress, bool completed)
{
    // The run ended before the folder was listed, so there are no counts to show.
    if (progress.files < 0)
        return QStringLiteral("Stopped: no file placed.");
    const QString outcome = completed ? QStringLiteral("Done: %1 of %2 files placed.")
                                      : QStringLiteral("Stopped: %1 of %2 files placed.");
    QString text = outcome.arg(progress.placed).arg(progress.files);
    if (progress.notKept > 0)
        text += QStringLiteral(
                    " %1 of them without extended attributes that the destination "
                    "refused.")
                    .arg(progress.notKept);
    return text;
}

SplitRun::SplitRun(QObject* parent) : QObject(parent)
{
    // The registration lets SplitProgress travel as an argument of signals queued across threads.
    qRegisterMetaType<SplitProgress>();
}

SplitRun::~SplitRun()
{
    // This blocks until the thread returns, because its lambda uses this and reports through this
    // object's signals.
    if (worker_)
        worker_->wait();
}

void SplitRun::Start(const SplitJob& job)
{
    if (worker_)
        worker_->wait();  // the last run has sent its end; its thread is finishing
    // The job is copied into the lambda, so the caller's job may change or go away once Start
    // returns.
    worker_.reset(QThread::create([this, job] {
        Reporter reporter(*this);
        bool completed = true;
        QString failure;
        try {
            // A date split reads no limit. A limitText that is not a number throws here and ends
            // the run like any other failure.
            const qint64 limit = job.type == SplitType::ByDate ? 0 : StrToInt64(job.limitText);
            // Every run of the window is real, and recorded so that it can be undone.
            SplitWithJournal(job.type, job.source, job.destination, limit, job.settings, &reporter);
        } catch (const std::exception& e) {
            // Every std::exception is caught and not rethrown, so the thread still reaches
            // Finished, with the error's text.
            completed = false;
            failure = ExceptionText(e);
        }
        // Final supplies counts that the pace may not have sent yet.
        emit Finished(reporter.Final(), completed, failure);
    }));
    // Said at once: the first count comes when the folder is listed, which takes a second or more
    // for a million files.
    emit Progress(SplitProgress{});
    // The thread starts only after the initial Progress has been emitted, so that "reading" line
    // comes before any report from the worker.
    worker_->start();
}
