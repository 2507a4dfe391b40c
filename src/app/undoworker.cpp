#include "app/undoworker.h"

#include "app/progresspace.h"
#include "core/error.h"
#include "core/text.h"
#include "lang/language.h"

namespace {

// Collects the undo's steps on the worker and sends progress on at most every 100 ms.
class Reporter final : public UndoObserver {
public:
    explicit Reporter(Worker& worker) : progress_(worker) {}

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

// How an undo ended, as the worker's Finished carries it.
struct UndoEnd {
    UndoOutcome outcome;
    QStringList kept;
    QString failure;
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

UndoWorker::UndoWorker(QObject* parent) : QObject(parent)
{
    connect(&worker_, &Worker::Progress, this,
            [this](const QVariant& progress) { emit Progress(progress.value<UndoProgress>()); });
    connect(&worker_, &Worker::Finished, this, [this](const QVariant& outcome) {
        const auto end = outcome.value<UndoEnd>();
        emit Finished(end.outcome, end.kept, end.failure);
    });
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
        end.kept = reporter.kept;
        return QVariant::fromValue(end);
    });
}
