/*
 * Runs the undo of a recorded run on a worker thread that UndoRunner owns, and turns the undo's
 * steps into progress signals and one end signal. Start builds the thread, whose body makes a
 * Reporter that UndoRun calls back through Started and Step. The Reporter fills one UndoProgress,
 * emits Progress when ProgressPace says it is due, and collects a line for each kept file. When
 * UndoRun returns or throws, the thread emits Finished with the outcome, those lines and any
 * error's text. The destructor waits for the thread, because the thread's body uses `this`.
 */
#include "app/undorun.h"

#include "app/progresspace.h"
#include "core/error.h"
#include "core/text.h"
#include "lang/language.h"

namespace {

// Collects the undo's steps on the worker and sends progress on at most every 100 ms.
class Reporter final : public UndoObserver {
public:
    explicit Reporter(UndoRunner& runner) : runner_(runner) {}

    void Started(qint64 placements) override
    {
        progress_.placements = placements;
        Send();
    }

    void Step(const UndoStep& step, qint64 handled) override
    {
        progress_.handled = handled;
        currentPath_ = step.path;
        if (step.kind == UndoStep::Kind::Kept)
            kept << ShownPath(step.path) + QStringLiteral(": ") + step.reason;
        if (pace_.Due())
            Send();
    }

    QStringList kept;

private:
    void Send()
    {
        progress_.current = ShownName(currentPath_);
        emit runner_.Progress(progress_);
        pace_.Sent();
    }

    UndoRunner& runner_;
    UndoProgress progress_;
    QByteArray currentPath_;
    ProgressPace pace_;
};

}  // namespace

QString UndoProgressText(const UndoProgress& progress)
{
    QString text = Translate(QStringLiteral("Undoing: %1 of %2 placements"))
                       .arg(progress.handled)
                       .arg(progress.placements);
    if (!progress.current.isEmpty())
        text += QStringLiteral(" - ") + progress.current;
    return text;
}

UndoRunner::UndoRunner(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<UndoProgress>();
    qRegisterMetaType<UndoOutcome>();
}

UndoRunner::~UndoRunner()
{
    if (worker_)
        worker_->wait();
}

void UndoRunner::Start(const RunEntry& entry)
{
    // Waits for the earlier undo to end before its QThread is replaced, because destroying a
    // QThread that still runs is not allowed; so only one undo runs at a time.
    if (worker_)
        worker_->wait();
    worker_.reset(QThread::create([this, entry] {
        Reporter reporter(*this);
        UndoOutcome outcome;
        QString failure;
        try {
            outcome = UndoRun(entry, false, &reporter);
        } catch (const std::exception& e) {
            failure = ExceptionText(e);
        }
        emit Finished(outcome, reporter.kept, failure);
    }));
    worker_->start();
}
