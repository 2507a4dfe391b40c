/*
 * Runs the undo of a recorded run through a Worker that carries an UndoEnd result and UndoProgress
 * reports. The constructor gives the Worker two callbacks, which emit them again as this object's
 * Progress and Finished signals. Start hands the Worker a job that builds a Reporter, runs UndoRun
 * with it, catches any std::exception into the failure text, and returns the UndoEnd. The
 * Reporter's PacedProgress holds the running counts and sends them through Worker::SendProgress.
 */
#include "app/undoworker.h"

#include "app/progresspace.h"
#include "core/error.h"
#include "core/text.h"
#include "lang/language.h"

namespace {

// Collects the undo's steps on the worker and sends progress on at most every 100 ms.
class Reporter final : public UndoObserver {
public:
    explicit Reporter(Worker<UndoEnd, UndoProgress>& worker)
        : progress_([&worker](const UndoProgress& progress) { worker.SendProgress(progress); })
    {
    }

    void Started(qint64 placements) override
    {
        progress_.value.placements = placements;
        progress_.Send();
    }

    void Step(const UndoStep& step, qint64 handled) override
    {
        progress_.value.handled = handled;
        progress_.SetCurrent(step.path);
        if (step.kind == UndoStep::Kind::Kept)
            kept << ShownPath(step.path) + QStringLiteral(": ") + step.reason;
        progress_.SendWhenDue();
    }

    QStringList kept;

private:
    PacedProgress<UndoProgress> progress_;
};

}  // namespace

QString UndoProgressText(const UndoProgress& progress)
{
    const Wording wording = InterfaceWording();
    QString text =
        wording.Sentence(QStringLiteral("Undoing: %1 of %2 placements"),
                         {wording.Number(progress.handled), wording.Number(progress.placements)});
    if (!progress.current.isEmpty())
        text += QStringLiteral(" - ") + wording.Value(progress.current);
    return text;
}

UndoWorker::UndoWorker(QObject* parent)
    : QObject(parent),
      worker_([this](const UndoProgress& progress) { emit Progress(progress); },
              [this](const UndoEnd& end) { emit Finished(end.outcome, end.kept, end.failure); })
{
}

void UndoWorker::Start(const HistoryEntry& entry)
{
    worker_.Start([this, entry] {
        Reporter reporter(worker_);
        UndoEnd end;
        try {
            end.outcome = UndoRun(entry, false, &reporter);
        } catch (const std::exception& e) {
            end.failure = ExceptionText(e);
        }
        // Taken after the catch, so files kept before a failure are still reported with it.
        end.kept = reporter.kept;
        return end;
    });
}
