#pragma once

// The window's split on a Worker (desktop/worker.h). Its progress and its end come as queued
// signals to the thread that started it, so the window stays painted and served while one large
// file is copied.

#include "split/engine.h"
#include "split/plantext.h"

#include "desktop/worker.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <stop_token>

// What one press of SPLIT FOLDER runs, as the panel holds it; with request.dryRun, what File >
// Preview... runs.
struct SplitJob {
    SplitRequest request;  // its limit read from limitText
    // Read with StrToInt64 inside the run, so that a bad limit fails like the split itself;
    // a date split reads none.
    QString limitText;
};

// Where a run stands.
struct SplitProgress {
    qint64 files = -1;  // files in the source folder; -1 until the folder has been listed
    qint64 placed = 0;
    QString current;    // name of the file placed last or being copied now
    qint64 copied = 0;  // bytes of `current` copied so far, while it is copied
    qint64 size = 0;    // its size, while it is copied; 0 otherwise
    // Files placed without extended attributes that the destination's file system refused.
    qint64 notKept = 0;
    // Of a split by the date taken: capture dates read so far, while they are read before the
    // first placement; -1 otherwise.
    qint64 datesRead = -1;
    bool stopped = false;  // the run ended because it was asked to stop
    // The file the run stopped at, as its error names it; empty while it goes, and after an end
    // that names no file.
    QString stoppedAt;
};

// The status bar's line for a run under way: "Splitting: 2 of 5 files placed - name", with the
// bytes while a file is copied; before the folder is listed, that it is being read; while the
// capture dates are read, how far that is.
QString ProgressText(const SplitProgress& progress);
// The status bar's line for a run that has ended.
QString OutcomeText(const SplitProgress& progress, bool completed);
// The status bar's line for a dry run under way: "Preview: 2 of 5 files planned".
QString PreviewProgressText(const SplitProgress& progress);

// How a run ended.
struct SplitEnd {
    SplitProgress progress;
    bool completed = true;
    QString failure;
};

class SplitWorker final : public QObject {
    Q_OBJECT

public:
    explicit SplitWorker(QObject* parent = nullptr);

    // Starts `job` on the worker's thread; one run at a time. A dry run is not recorded: it keeps
    // its plan for TakePlan.
    //
    // The run's thread touches its own copy of `job`, the files, the journal, and the plan, which
    // it fills; it reports only through the worker's queued signals, and is done when Finished
    // arrives. Destroying this waits for it.
    void Start(const SplitJob& job);
    // The plan of the dry run that has just finished.
    std::unique_ptr<PlanRecorder> TakePlan() { return std::move(plan_); }
    // Asks the run under way to stop: a real run ends before its next placement (a file being
    // copied is finished first), a dry run at once; Finished then tells so in progress.stopped.
    void Stop() { stop_.request_stop(); }

signals:
    // Once as the run starts (before the folder is listed), then a few times a second at most.
    void Progress(const SplitProgress& progress);
    // Once, at the end; `failure` is the error's text when the run did not complete, after the
    // file it stopped at where the error names one, as the command line shows it.
    void Finished(const SplitProgress& progress, bool completed, const QString& failure);

private:
    // Filled by the thread of a dry run; read only after its end.
    std::unique_ptr<PlanRecorder> plan_;
    // The stop of the run under way; a new one for each run.
    std::stop_source stop_;
    // Last, so that it is destroyed first: it waits for the run, which fills plan_.
    Worker<SplitEnd, SplitProgress> worker_;
};
