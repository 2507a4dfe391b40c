/*
 * Runs the window's split, real or dry, on a Worker. Inside the run, a Reporter counts placements,
 * copies and capture-date reads into a PacedProgress, which sends them at most every 100 ms. In a
 * dry run it also passes each placement and the summary on to the plan. The run's lambda returns a
 * SplitEnd, built from the reporter's final progress and from how the run ended: completed,
 * stopped on request, or failed with an error's text. ProgressText, OutcomeText and
 * PreviewProgressText render that progress through the interface wording. Start replaces the plan
 * and the stop source before each run.
 */
#include "app/splitworker.h"

#include "app/progresspace.h"
#include "core/error.h"
#include "core/numbers.h"
#include "core/text.h"
#include "history/journaledsplit.h"
#include "lang/language.h"
#include "split/space.h"

namespace {

// Collects the run's progress on the worker and sends it on at most every 100 ms. Per file it
// only counts and reads the clock.
class Reporter final : public SplitObserver {
public:
    // `plan`, where given, hears of every placement and of the summary too.
    Reporter(Worker<SplitEnd, SplitProgress>& worker, SplitObserver* plan)
        : progress_([&worker](const SplitProgress& progress) { worker.SendProgress(progress); }),
          plan_(plan)
    {
    }

    // This report bypasses the pace, so the listed count shows without waiting.
    void Started(qint64 fileCount) override
    {
        progress_.value.files = fileCount;
        progress_.Send();
    }

    // datesRead stays -1 until the first call, so the first read (say 0) is sent at once and later
    // ones wait for the pace. The second argument is not used.
    void ReadingCaptureDates(qint64 read, qint64) override
    {
        // The reading's start is told at once: it may take most of the run.
        const bool starts = progress_.value.datesRead < 0;
        progress_.value.datesRead = read;
        if (starts)
            progress_.Send();
        else
            progress_.SendWhenDue();
    }

    void Placed(const QByteArray& source, const QByteArray& target, qint64 bytes) override
    {
        // The plan hears every placement, whether or not a progress report is due.
        if (plan_ != nullptr)
            plan_->Placed(source, target, bytes);
        // A placement means the date reading is over; -1 switches ProgressText from the reading
        // line to the placement line.
        progress_.value.datesRead = -1;
        ++progress_.value.placed;
        progress_.SetCurrent(source);
        // A placement ends any copy under way; with size 0, ProgressText shows no byte amounts.
        progress_.value.copied = progress_.value.size = 0;
        progress_.SendWhenDue();
    }

    void Copying(const QByteArray& source, qint64 copied, qint64 size) override
    {
        progress_.SetCurrent(source);
        progress_.value.copied = copied;
        progress_.value.size = size;
        progress_.SendWhenDue();
    }

    // The summary goes only to the plan; no progress line shows it.
    void Summary(const PlanSummary& summary) override
    {
        if (plan_ != nullptr)
            plan_->Summary(summary);
    }

    // This is only counted; OutcomeText reports it at the end.
    void NotKept(const QByteArray&, const QString&) override { ++progress_.value.notKept; }

    // The date reading and copy figures are cleared so the value describes a finished run; Current
    // fills in the name from the last path set.
    SplitProgress Final()
    {
        progress_.value.copied = progress_.value.size = 0;
        progress_.value.datesRead = -1;
        return progress_.Current();
    }

private:
    PacedProgress<SplitProgress> progress_;
    // Null for a real run, which keeps no plan.
    SplitObserver* plan_;
};

}  // namespace

namespace {

// While the capture dates are read: "Reading capture dates: 2 of 5".
QString ReadingDatesText(const SplitProgress& progress)
{
    const Wording wording = InterfaceWording();
    return wording.Sentence(QStringLiteral("Reading capture dates: %1 of %2"),
                            {wording.Number(progress.datesRead), wording.Number(progress.files)});
}

}  // namespace

// The checks run in this order: an unlisted folder, then the date reading (which comes before any
// placement), then the placement line. The file's name follows when one is set, and the byte
// amounts while a file is copied.
QString ProgressText(const SplitProgress& progress)
{
    if (progress.files < 0)
        return Translate(QStringLiteral("Splitting: reading the source folder..."));
    if (progress.datesRead >= 0)
        return ReadingDatesText(progress);
    // Files is at least 0 here, because of the check above.
    const Wording wording = InterfaceWording();
    QString text = wording.Sentence(
        QStringLiteral("Splitting: %1 of %2 files placed"),
        {wording.Number(progress.placed), wording.Number(qMax<qint64>(progress.files, 0))});
    if (!progress.current.isEmpty())
        text += QStringLiteral(" - ") + wording.Value(progress.current);
    if (progress.size > 0)
        text += QStringLiteral(" (") +
                wording.Sentence(QStringLiteral("%1 of %2"),
                                 {ShortByteAmount(progress.copied, wording),
                                  ShortByteAmount(progress.size, wording)}) +
                u')';
    return text;
}

// The result holds up to three sentences: the counts (or "no file placed"), the file the run
// stopped at, and the count of refused attributes.
QString OutcomeText(const SplitProgress& progress, bool completed)
{
    const Wording wording = InterfaceWording();
    const QString outcome = completed ? QStringLiteral("Done: %1 of %2 files placed.")
                                      : QStringLiteral("Stopped: %1 of %2 files placed.");
    QString text = progress.files < 0 ? Translate(QStringLiteral("Stopped: no file placed."))
                                      : wording.Sentence(outcome, {wording.Number(progress.placed),
                                                                   wording.Number(progress.files)});
    // stoppedAt is set only when the error named a path, so a stop on request or a failure with no
    // path adds nothing.
    if (!progress.stoppedAt.isEmpty())
        text += u' ' + wording.Sentence(QStringLiteral("Stopped at %1."), {progress.stoppedAt});
    if (progress.notKept > 0)
        text += u' ' + wording.Sentence(QStringLiteral("%1 of them without extended attributes "
                                                       "that the destination refused."),
                                        {wording.Number(progress.notKept)});
    return text;
}

// Unlike ProgressText, this shows only the counts: never the file's name or its bytes.
QString PreviewProgressText(const SplitProgress& progress)
{
    if (progress.files < 0)
        return Translate(QStringLiteral("Preview: reading the source folder..."));
    if (progress.datesRead >= 0)
        return ReadingDatesText(progress);
    const Wording wording = InterfaceWording();
    return wording.Sentence(QStringLiteral("Preview: %1 of %2 files planned"),
                            {wording.Number(progress.placed), wording.Number(progress.files)});
}

// The Worker's two callbacks become this object's signals; the end's three fields become
// Finished's arguments.
SplitWorker::SplitWorker(QObject* parent)
    : QObject(parent),
      worker_(
          [this](const SplitProgress& progress) { emit Progress(progress); },
          [this](const SplitEnd& end) { emit Finished(end.progress, end.completed, end.failure); })
{
}

void SplitWorker::Start(const SplitJob& job)
{
    // A real run keeps no plan, so TakePlan after it yields null.
    plan_ = job.request.dryRun ? std::make_unique<PlanRecorder>() : nullptr;
    // Each run gets a fresh source, so a Stop asked of an earlier run cannot stop this one.
    stop_ = std::stop_source();
    // Said at once: the first count comes when the folder is listed, which takes a second or more
    // for a million files.
    emit Progress(SplitProgress{});
    // The lambda captures the job by value, the plan as a raw pointer that plan_ keeps owning, and
    // a token of this run's own stop source.
    worker_.Start([this, job, plan = plan_.get(), stop = stop_.get_token()] {
        Reporter reporter(worker_, plan);
        SplitEnd end;
        bool stopped = false;
        QString stoppedAt;
        try {
            // Working on a copy lets the limit be filled in without changing the job.
            SplitRequest request = job.request;
            if (TakesLimit(request.type))
                request.limit = StrToInt64(job.limitText);
            // Every real run of the window is recorded, so that it can be undone.
            if (request.dryRun)
                SplitFolder(request, &reporter, nullptr, stop);
            else
                SplitWithJournal(request, &reporter, stop);
        } catch (const Stopped&) {
            // This case is caught before std::exception, so a requested stop ends with
            // progress.stopped set and no failure text.
            end.completed = false;
            stopped = true;
        } catch (const std::exception& e) {
            end.completed = false;
            end.failure = ExceptionText(e);
            // The file at which the run stops, as the command line names it.
            if (const auto* error = dynamic_cast<const Error*>(&e);
                error != nullptr && !error->path().isEmpty()) {
                // Example: an error on path p with message m gives the failure "p: m", with p as
                // TerminalText renders it; the same text also goes in stoppedAt.
                stoppedAt = TerminalText(error->path());
                end.failure = stoppedAt + QStringLiteral(": ") + end.failure;
            }
        }
        end.progress = reporter.Final();
        // These fields are set after Final, which has no knowledge of how the run ended.
        end.progress.stopped = stopped;
        end.progress.stoppedAt = stoppedAt;
        // The Worker hands this value to its end callback, which emits Finished.
        return end;
    });
}
